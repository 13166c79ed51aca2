#pragma once

class QComboBox;
class Query;

// Fills a section box with the markup rows: each row's SECTIONNAME shown, its SECTIONNO the key.
void fillSectionList(QComboBox* box, const Query& markup);
