# The text of an RTF file as Debian's unrtf reads it: its HTML translation (which keeps every
# script, where its plain-text one does not) split into pages at the page breaks and into lines.
# Usage: read_rtf.py FILE   -> JSON: a list of pages, each a list of non-empty lines
import json, os, subprocess, sys
from html.parser import HTMLParser

class Reader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.pages = [[""]]
    def handle_starttag(self, tag, attrs):
        if tag == "br": self.pages[-1].append("")
        if tag == "hr": self.pages.append([""])
    def handle_data(self, data):
        self.pages[-1][-1] += data.replace("\n", "")

# unrtf writes the pictures it finds beside where it runs: run it in the file's own folder.
source = os.path.abspath(sys.argv[1])
html = subprocess.run(["unrtf", "--html", source], check=True, capture_output=True,
                      cwd=os.path.dirname(source)).stdout.decode("utf-8")
reader = Reader()
reader.feed(html)
print(json.dumps([[l.strip() for l in page if l.strip()] for page in reader.pages]))
