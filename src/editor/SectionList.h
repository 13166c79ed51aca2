#pragma once
#include "editor/SectionRef.h"

class QComboBox;
class Query;
class TKelmIntEdit;

// Fills a section box with the markup rows: each row's SECTIONNAME shown, its SECTIONNO the key
// (the item's data) and its identity SECTIONID beside it.
void fillSectionList(QComboBox* box, const Query& markup);
// The section chosen in such a box, as the box shows it; none when nothing is chosen.
SectionRef chosenSection(const QComboBox* box);
// The entry of the section with identity `id`; -1 when the box has none.
int findSection(const QComboBox* box, qint64 id);

// Keeps `held` the section that `list` shows under the number in `box` at the moment that number is
// typed (none for 0, or for a number the list does not show). The number then names, by its
// identity, the section the user read under it, however the list is read again while the box keeps
// it: a colleague's move renumbers sections, and a number freed by a delete goes to a section added
// later. Set `held` and the box's number first; the box is followed from then on.
void holdNumberedSection(TKelmIntEdit* box, const Query& list, SectionRef& held);
