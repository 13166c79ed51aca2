# What a browser-side reader finds in an exported page: the contents title and links, the page
# anchors, the texts of the lines in document order and the first bytes of each embedded picture.
# Usage: read_html.py FILE html|xml   (xml: the XHTML form, read by an XML parser)
import sys, json, base64
from html.parser import HTMLParser
from xml.etree import ElementTree
found = {"title": "", "links": [], "ids": [], "texts": [], "images": []}
def picture(src):
    found["images"].append(base64.b64decode(src.split(",", 1)[1])[:3].hex())
if sys.argv[2] == "xml":
    ns = "{http://www.w3.org/1999/xhtml}"
    root = ElementTree.parse(sys.argv[1]).getroot()
    found["title"] = root.find(".//" + ns + "h1").text
    for e in root.iter():
        if e.tag == ns + "a": found["links"].append(e.get("href"))
        if e.tag == ns + "div" and e.get("class") == "page": found["ids"].append(e.get("id"))
        if e.tag == ns + "div" and e.get("class") == "line": found["texts"].append(e.text)
        if e.tag == ns + "img": picture(e.get("src"))
else:
    class Reader(HTMLParser):
        def __init__(self):
            super().__init__(); self.into = None
        def handle_starttag(self, tag, attrs):
            a = dict(attrs)
            if tag == "a": found["links"].append(a["href"])
            if tag == "div" and a.get("class") == "page": found["ids"].append(a["id"])
            if tag == "img": picture(a["src"])
            self.into = "line" if tag == "div" and a.get("class") == "line" else "h1" if tag == "h1" else None
            if self.into == "line": found["texts"].append("")
        def handle_endtag(self, tag): self.into = None
        def handle_data(self, data):
            if self.into == "line": found["texts"][-1] += data
            if self.into == "h1": found["title"] += data
    with open(sys.argv[1], encoding="utf-8") as f: Reader().feed(f.read())
print(json.dumps(found))
