#pragma once
#include <QDialog>

class QLabel;

// Product name, version and copyright of the running program.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QLabel* ProductName = nullptr;
    QLabel* lbVersion = nullptr;
    QLabel* lbCopyRight = nullptr;
};
