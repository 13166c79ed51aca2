#pragma once
#include "masterdata/DatabasePage.h"

class QTabWidget;
class QWidget;

// A page whose maintenance this version does not offer yet: it says so plainly and keeps nothing.
class UnavailablePage : public DatabasePage {
    Q_OBJECT
public:
    UnavailablePage(TfrmDatabase& form, const QString& what, QWidget* parent = nullptr);

    static QString message(const QString& what);
};

// The Parts page: its three sub-pages, which Ctrl+B, Ctrl+E and Ctrl+N select from any page.
class PartsPage : public UnavailablePage {
    Q_OBJECT
public:
    explicit PartsPage(TfrmDatabase& form, QWidget* parent = nullptr);

    QTabWidget* pcPart = nullptr;
    QWidget *TabSearch = nullptr, *TabEdit = nullptr, *tsPartNew = nullptr;
};
