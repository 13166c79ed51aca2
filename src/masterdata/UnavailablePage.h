#pragma once
#include "masterdata/DatabasePage.h"

class QWidget;

// A page whose maintenance this version does not offer yet: it says so plainly and keeps nothing.
class UnavailablePage : public DatabasePage {
    Q_OBJECT
public:
    UnavailablePage(TfrmDatabase& form, const QString& what, QWidget* parent = nullptr);

    static QString message(const QString& what);
};
