#include "shell/TAboutBox.h"

#include "shell/Version.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // Only the context-help button is removed from the title bar; the other flags stay.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* grid = new QGridLayout(this);
    ProductName = new QLabel(QStringLiteral(BRENVO_PRODUCT_NAME), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    // The product name is twice the label's normal point size, so a 9 pt font becomes 18 pt.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    big.setItalic(true);
    ProductName->setFont(big);
    ProductName->setStyleSheet(QStringLiteral("color: navy"));
    lbVersion = new QLabel(QStringLiteral(BRENVO_VERSION), this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbCopyRight = new QLabel(QStringLiteral(BRENVO_COPYRIGHT), this);
    lbCopyRight->setObjectName(QStringLiteral("lbCopyRight"));
    // The product name spans both columns; the other rows pair a caption with its value.
    grid->addWidget(ProductName, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Version: "), this), 1, 0);
    grid->addWidget(lbVersion, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Legal Copyright: "), this), 2, 0);
    grid->addWidget(lbCopyRight, 2, 1);
    auto* ok = new QPushButton(QStringLiteral("O.K."), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    // The default button, so Enter also closes the box with accept.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(ok, 3, 0, 1, 2, Qt::AlignCenter);
    // Taken after every widget is in the grid, so the fixed size fits all of them.
    setFixedSize(sizeHint());
}
