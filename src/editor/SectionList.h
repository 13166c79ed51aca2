#pragma once
#include "editor/SectionRef.h"

class QComboBox;
class Query;

// Fills a section box with the markup rows: each row's SECTIONNAME shown, its SECTIONNO the key
// (the item's data) and its identity SECTIONID beside it.
void fillSectionList(QComboBox* box, const Query& markup);
// The section chosen in such a box, as the box shows it; none when nothing is chosen.
SectionRef chosenSection(const QComboBox* box);
// The entry of the section with identity `id`; -1 when the box has none.
int findSection(const QComboBox* box, qint64 id);
