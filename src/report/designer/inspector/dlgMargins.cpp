#include "report/designer/inspector/dlgMargins.h"

#include "platform/LenientReaders.h"

#include "report/common/ccOKCancel.h"
#include "report/common/modGlobals.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <cmath>
#include <optional>

namespace OXB_PropertyListKit {

dlgMargins::dlgMargins(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Set Margins"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    m_anchors = new ui::Anchors(this);
    m_anchors->resizeContainer(QSize(268, 266));
    setFixedSize(268, 266);

    m_ok = new ccOKCancel(this);
    m_ok->setObjectName(QStringLiteral("ccOKCancel1"));
    m_anchors->place(m_ok, QRect(76, 219, 172, 27), ui::LockRight | ui::LockBottom);

    auto* label1 = new QLabel(QStringLiteral("Set the Margins Below.  This value is in Points."), this);
    label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = label1->font();
    bold.setBold(true);
    label1->setFont(bold);
    label1->setWordWrap(true);
    m_anchors->place(label1, QRect(20, 20, 228, 39), ui::LockLeft | ui::LockTop);

    auto field = [&](const char* name, const char* caption, int top) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        m_anchors->place(l, QRect(20, top + 1, 140, 20), ui::LockLeft | ui::LockTop);
        auto* f = new QLineEdit(this);
        f->setObjectName(QString::fromLatin1(name));
        m_anchors->place(f, QRect(172, top, 61, 22), ui::LockLeft | ui::LockTop);
        return f;
    };
    m_left = field("txtLeft", "Left Margin", 71);
    m_right = field("txtRight", "Right Margin", 105);
    m_top = field("txtTop", "Top Margin", 139);
    m_bottom = field("txtBottom", "Bottom Margin", 173);
    setTabOrder(m_ok, m_left);
    setTabOrder(m_left, m_right);
    setTabOrder(m_right, m_top);
    setTabOrder(m_top, m_bottom);

    connect(m_ok, &ccOKCancel::OKClicked, this, &dlgMargins::ccOKCancel1_OKClicked);
    connect(m_ok, &ccOKCancel::CancelClicked, this, &dlgMargins::ccOKCancel1_CancelClicked);
}

std::optional<double> dlgMargins::ReadMargin(const QString& text)
{
    // A decimal comma is the point, in every locale; a comma is never a
    // thousands separator, which would make "0,250" a margin of 250.
    const std::optional<double> v = platform::readTypedDecimal(text);
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

QString dlgMargins::ShownText(double margin) { return QString::number(margin, 'f', 1); }

double dlgMargins::AsShown(double margin) { return ReadMargin(ShownText(margin)).value_or(margin); }

bool dlgMargins::Display(double& left, double& right, double& top, double& bottom)
{
    auto show = [](double v) { return ShownText(v); };
    m_left->setText(show(left));
    m_right->setText(show(right));
    m_top->setText(show(top));
    m_bottom->setText(show(bottom));
    bSave = false;
    exec();
    if (!bSave)
        return false;
    // Validate has accepted every field.
    left = ReadMargin(m_left->text()).value_or(left);
    right = ReadMargin(m_right->text()).value_or(right);
    top = ReadMargin(m_top->text()).value_or(top);
    bottom = ReadMargin(m_bottom->text()).value_or(bottom);
    return true;
}

bool dlgMargins::Validate()
{
    for (QLineEdit* f : {m_left, m_right, m_top, m_bottom}) {
        if (!ReadMargin(f->text())) {
            modGlobals::MessageBox(mStrings::Validation_Error(), mStrings::Invalid_Margin());
            f->setFocus();
            return false;
        }
    }
    return true;
}

void dlgMargins::ccOKCancel1_OKClicked()
{
    if (!Validate())
        return;
    bSave = true;
    hide();
    done(QDialog::Accepted);
}

void dlgMargins::ccOKCancel1_CancelClicked()
{
    bSave = false;
    hide();
    done(QDialog::Rejected);
}

} // namespace OXB_PropertyListKit
