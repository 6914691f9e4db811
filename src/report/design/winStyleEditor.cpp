#include "report/design/winStyleEditor.h"

#include "platform/LenientReaders.h"
#include "platform/Variant.h"
#include "report/common/modGlobals.h"
#include "report/design/DictStyles.h"
#include "report/design/StyleCanvases.h"
#include "report/texts/TextConstants.h"
#include "ui/SegmentedControl.h"
#include "ui/WindowFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace OXB_PrintKit {

namespace {

// A number field's text with a decimal comma read as the point ("1,5" is
// 1.5, never 1 or 15); nullopt for a text with more than one separator.
std::optional<QString> numberText(const QLineEdit* field)
{
    return platform::decimalCommaAsPoint(field->text());
}

double fieldNumber(const QLineEdit* field)
{
    return platform::textToNumber(numberText(field).value_or(field->text()));
}

// What the user left in a number field: the size field's mask adds its
// point, which is not the user's when nothing follows it.
QString typedText(const QLineEdit* field)
{
    QString text = field->text();
    if (!field->inputMask().isEmpty() && text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.trimmed();
}

// Both radio buttons may be off, which Qt's exclusive buttons refuse by code.
void setRadio(QRadioButton* button, bool on)
{
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(on);
    button->setAutoExclusive(exclusive);
}

// The designed window. Add / Edit / Delete and Done lie on the row along its
// bottom, which stays in view when a small screen makes the window lower.
constexpr int kDesignWidth = 759;
constexpr int kDesignHeight = 505;
constexpr int kBottomRow = kDesignHeight - 463;
// Narrower than designed, the list gives up its left margin down to
// kNarrowLeft, then its width down to kNarrowestList; only a still narrower
// window scrolls sideways. A body as wide as a 640-point screen less its
// scroll bar fits.
constexpr int kListLeft = 28;
constexpr int kListWidth = 272;
constexpr int kNarrowLeft = 12;
constexpr int kNarrowestList = 130;
constexpr int kNarrowestBody = kDesignWidth - (kListLeft - kNarrowLeft) - (kListWidth - kNarrowestList);
// Room a list cell leaves around its text.
constexpr int kCellMargin = 6;
// Save and Cancel at the foot of the style's controls, in their coordinates.
constexpr QPoint kSaveOnControls(664 - 312, 432 - 34);
constexpr QPoint kCancelOnControls(572 - 312, 432 - 34);

} // namespace

bool SetPMText(QComboBox* menu, const QString& text)
{
    for (int i = 0; i < menu->count(); ++i) {
        if (menu->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            menu->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QString FormatWhole(double value)
{
    const qint64 whole = static_cast<qint64>(std::llround(value));
    return whole == 0 ? QString() : QString::number(whole);
}

QString SizeInMask(const QString& text)
{
    // The mask fills its places from the left and shows an empty place as a
    // blank: "10" reads "10 . ", its point dangling after a gap. Written into
    // the places from the right with the decimal place filled, the
    // right-aligned field reads "10.0". A text without a digit, or one the
    // places cannot hold, is left to the mask.
    const qsizetype point = text.indexOf(u'.');
    const QString whole = (point < 0 ? text : text.left(point)).trimmed();
    const QString decimal = point < 0 ? QString() : text.mid(point + 1).trimmed();
    const auto digit = [](QChar c) { return c.isDigit(); };
    if (whole.size() > 3 || decimal.size() > 1
        || (std::none_of(whole.begin(), whole.end(), digit) && std::none_of(decimal.begin(), decimal.end(), digit)))
        return text;
    return whole.rightJustified(3, u' ') + u'.' + (decimal.isEmpty() ? QStringLiteral("0") : decimal);
}

QString SizeFieldText(double value)
{
    return SizeInMask(FormatWhole(value));
}

QString FormatOneDecimal(double value)
{
    QString text = QString::number(value, 'f', 1);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

winStyleEditor::lblLabel::lblLabel(int index, QWidget* parent) : QLabel(parent), m_index(index)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextFormat(Qt::PlainText);
}

winStyleEditor::winStyleEditor(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(mStrings::Style_Editor());
    setFixedSize(kDesignWidth, kDesignHeight);
    // The controls lie on a body of the designed size, which scrolls up and
    // down when a small screen makes the window lower; the buttons along the
    // bottom lie on the row below it, which stays in view.
    m_body = ui::ScrollingBody(this, QSize(kNarrowestBody, kDesignHeight), kBottomRow);
    m_row = ui::BottomRow(this);
    setWindowFlags((windowFlags() | Qt::WindowCloseButtonHint)
                   & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    CreateControls();

    // The controls' own opening, then the window's.
    m_lst->setHeaderLabels({QStringLiteral("Styles"), QStringLiteral("Type")});
    m_cvFillColorShape->cColor = QColor(255, 255, 255);
    m_cvFillColorText->cColor = QColor(255, 255, 255);
    {
        const QSignalBlocker block(m_pmFonts);
        m_pmFonts->addItems(QFontDatabase::families());
        m_pmFonts->setCurrentIndex(-1);
    }
    {
        const QSignalBlocker block(m_pmAlignment);
        m_pmAlignment->addItems({mStrings::Left(), mStrings::Center(), mStrings::Right()});
        m_pmAlignment->setCurrentIndex(-1);
    }
    m_pmAlignment->setCurrentIndex(0);
    Event_Open();
}

void winStyleEditor::place(QWidget* w, int left, int top, int width, int height)
{
    QPoint origin;
    if (QWidget* p = w->parentWidget(); p && p != m_body)
        origin = p->mapTo(m_body, QPoint(0, 0));
    w->setGeometry(left - origin.x(), top - origin.y(), width, height);
}

winStyleEditor::lblLabel* winStyleEditor::makeLabel(int index, QWidget* parent, const QString& caption, int l, int t,
                                                    int w, int h, bool enabled)
{
    auto* label = new lblLabel(index, parent);
    label->setObjectName(QStringLiteral("lblLabel"));
    label->setText(caption);
    place(label, l, t, w, h);
    label->setEnabled(enabled);
    m_labels.append(label);
    return label;
}

ColorCanvas* winStyleEditor::makeSwatch(QWidget* parent, int l, int t)
{
    auto* swatch = new ColorCanvas(parent);
    place(swatch, l, t, 32, 32);
    swatch->setEnabled(false);
    connect(swatch, &ColorCanvas::MouseDown, this, [this] { UpdateSample(); });
    return swatch;
}

QLineEdit* winStyleEditor::makeNumberField(QWidget* parent, int l, int t, bool keyFilter)
{
    auto* field = new QLineEdit(parent);
    place(field, l, t, 51, 22);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setEnabled(false);
    if (keyFilter)
        field->installEventFilter(this);
    return field;
}

void winStyleEditor::CreateControls()
{
    m_lst = new QTreeWidget(m_body);
    m_lst->setObjectName(QStringLiteral("lst"));
    place(m_lst, 28, 20, 272, 431);
    m_lst->setColumnCount(2);
    m_lst->setRootIsDecorated(false);
    m_lst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lst->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lst->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lst->header()->setSectionsMovable(false);
    m_lst->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_lst->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_lst->header()->setStretchLastSection(false);
    m_lst->header()->resizeSection(1, 272 / 4);
    m_lst->setSortingEnabled(false);
    connect(m_lst, &QTreeWidget::itemSelectionChanged, this, [this] { lst_Change(); });

    m_seg = new ui::SegmentedControl(m_row);
    m_seg->setObjectName(QStringLiteral("segAddEditDelete"));
    m_seg->setSegments({QStringLiteral("Add"), QStringLiteral("Edit"), QStringLiteral("Delete")});
    m_seg->setSelectionStyle(ui::SegmentedControl::SelectionStyle::None);
    m_seg->setGeometry(kListLeft, 0, 3 * 53, 24); // along the row's top
    connect(m_seg, &ui::SegmentedControl::Action, this, [this](int index) { segAddEditDelete_Action(index); });

    m_cvsControls = new QWidget(m_body);
    m_cvsControls->setObjectName(QStringLiteral("cvsControls"));
    place(m_cvsControls, 312, 34, 438, 428);

    makeLabel(0, m_cvsControls, mStrings::Name(), 332, 56, 40, 20, false);
    m_tfName = new QLineEdit(m_cvsControls);
    m_tfName->setObjectName(QStringLiteral("tfName"));
    place(m_tfName, 384, 54, 283, 22);
    m_tfName->setEnabled(false);

    m_btnSave = new QPushButton(mStrings::Save(), m_cvsControls);
    place(m_btnSave, 664, 432, 80, 20);
    m_btnSave->hide();
    m_btnSave->setAutoDefault(false);
    connect(m_btnSave, &QPushButton::clicked, this, [this] { Handle_Save(); });
    m_btnCancel = new QPushButton(mStrings::Cancel(), m_cvsControls);
    place(m_btnCancel, 572, 432, 80, 20);
    m_btnCancel->hide();
    m_btnCancel->setAutoDefault(false);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        SetEdit(false);
        LoadList();
    });

    m_rbText = new QRadioButton(mStrings::Text(), m_cvsControls);
    place(m_rbText, 440, 88, 100, 20);
    m_rbText->setEnabled(false);
    m_rbShape = new QRadioButton(mStrings::Shape(), m_cvsControls);
    place(m_rbShape, 552, 88, 100, 20);
    m_rbShape->setEnabled(false);

    m_pages = new QStackedWidget(m_cvsControls);
    place(m_pages, 323, 120, 421, 300);
    auto* textPage = new QWidget;
    auto* shapePage = new QWidget;
    m_pages->addWidget(textPage);
    m_pages->addWidget(shapePage);
    m_pages->setCurrentIndex(0);
    connect(m_rbText, &QRadioButton::clicked, this, [this](bool on) {
        if (on)
            m_pages->setCurrentIndex(0);
    });
    connect(m_rbShape, &QRadioButton::clicked, this, [this](bool on) {
        if (on)
            m_pages->setCurrentIndex(1);
    });

    // The shape page.
    m_cvShapeSample = new ShapeCanvas(shapePage);
    place(m_cvShapeSample, 486, 290, 100, 100);
    m_cvShapeSample->setEnabled(false);
    makeLabel(22, shapePage, mStrings::Fill_Color(), 581, 163, 71, 20, false);
    m_cvFillColorShape = makeSwatch(shapePage, 664, 151);
    m_cvLineColor = makeSwatch(shapePage, 469, 151);
    makeLabel(20, shapePage, mStrings::Line_Color(), 352, 163, 96, 20, false);
    makeLabel(6, shapePage, mStrings::Line_Width(), 343, 212, 95, 20, false);
    m_tfLineWidth = makeNumberField(shapePage, 450, 211, true);
    connect(m_tfLineWidth, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    makeLabel(8, shapePage, mStrings::Corner_Width(), 343, 245, 95, 20, false);
    m_tfCornerWidth = makeNumberField(shapePage, 450, 245, true);
    makeLabel(4, shapePage, mStrings::Corner_Height(), 513, 245, 120, 20, false);
    m_tfCornerHeight = makeNumberField(shapePage, 645, 245, true);
    // The sample follows the corner sizes as they are typed, too.
    connect(m_tfCornerWidth, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    connect(m_tfCornerHeight, &QLineEdit::textChanged, this, [this] { UpdateSample(); });

    // The text page.
    m_pmFonts = new QComboBox(textPage);
    place(m_pmFonts, 420, 133, 283, 20);
    m_pmFonts->setEnabled(false);
    connect(m_pmFonts, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    m_cbBold = new QCheckBox(mStrings::Bold(), textPage);
    place(m_cbBold, 420, 197, 80, 20);
    m_cbItalic = new QCheckBox(mStrings::Italic(), textPage);
    place(m_cbItalic, 517, 197, 73, 20);
    m_cbUnderline = new QCheckBox(mStrings::Underline(), textPage);
    place(m_cbUnderline, 616, 197, 100, 20);
    for (QCheckBox* box : {m_cbBold, m_cbItalic, m_cbUnderline}) {
        box->setEnabled(false);
        connect(box, &QCheckBox::clicked, this, [this] { UpdateSample(); });
    }
    m_tfSize = makeNumberField(textPage, 652, 165, false);
    m_tfSize->setInputMask(QStringLiteral("###.0"));
    m_tfSize->setMaxLength(3);
    m_tfSize->installEventFilter(this); // a decimal comma goes to the mask's point
    connect(m_tfSize, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    // A size typed in fills the mask's places from the left; once the field
    // is left, it is shown as a loaded one is.
    connect(m_tfSize, &QLineEdit::editingFinished, this, [this] {
        const QString shown = SizeInMask(m_tfSize->text());
        if (shown != m_tfSize->displayText())
            m_tfSize->setText(shown);
    });
    m_cvTextColor = makeSwatch(textPage, 442, 229);
    makeLabel(12, textPage, mStrings::Font(), 323, 134, 85, 20, true);
    makeLabel(10, textPage, mStrings::Size(), 584, 165, 56, 20, true);
    m_pmAlignment = new QComboBox(textPage);
    place(m_pmAlignment, 420, 164, 101, 20);
    m_pmAlignment->setEnabled(false);
    connect(m_pmAlignment, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    makeLabel(14, textPage, mStrings::Alignment(), 323, 165, 91, 20, true);
    m_cvFillColorText = makeSwatch(textPage, 671, 229);
    makeLabel(18, textPage, mStrings::Fill_Color(), 588, 241, 71, 20, true);
    makeLabel(2, textPage, mStrings::Text_Color(), 350, 241, 80, 20, true);
    m_taSample = new QTextEdit(textPage);
    place(m_taSample, 398, 285, 283, 102);
    m_taSample->setReadOnly(true);
    m_taSample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_btnDone = new QPushButton(mStrings::Done(), m_row);
    m_btnDone->setGeometry(670, 474 - (kDesignHeight - kBottomRow), 80, 20);
    m_btnDone->setAutoDefault(false);
    connect(m_btnDone, &QPushButton::clicked, this, [this] { accept(); });

    setTabOrder(m_seg, m_lst);
    setTabOrders();
    m_body->installEventFilter(this);
}

void winStyleEditor::setTabOrders()
{
    QWidget* order[] = {m_lst, m_tfName, m_btnSave, m_btnCancel, m_rbText, m_rbShape, m_pmFonts, m_cbBold, m_cbItalic,
                        m_cbUnderline, m_tfSize, m_pmAlignment, m_taSample, m_tfLineWidth, m_tfCornerWidth,
                        m_tfCornerHeight, m_btnDone};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void winStyleEditor::fitControls()
{
    if (!m_btnDone)
        return; // still being built
    // Narrower than designed: the list gives up its margin, then its width,
    // and the style's controls move left by as much.
    const int narrower = std::clamp(kDesignWidth - m_body->width(), 0, kDesignWidth - kNarrowestBody);
    const int margin = std::min(narrower, kListLeft - kNarrowLeft);
    const int left = kListLeft - margin;
    m_lst->setGeometry(left, 20, kListWidth - (narrower - margin), 431);
    // The type column gives the styles' names what its texts do not need.
    int type = kListWidth / 4;
    if (narrower > 0) {
        const QFontMetrics metrics(m_lst->font());
        const int texts = 2 * kCellMargin
                          + std::max(metrics.horizontalAdvance(QStringLiteral("Text")),
                                     metrics.horizontalAdvance(QStringLiteral("Shape")));
        type = std::min(type, std::max(m_lst->header()->sectionSizeHint(1), texts));
    }
    m_lst->header()->resizeSection(1, type);
    m_cvsControls->move(312 - narrower, 34);
    m_seg->move(left, m_seg->y());
    // Done keeps its margin to the window's right edge.
    const int right = m_row->width() - (kDesignWidth - 750);
    m_btnDone->move(right - m_btnDone->width(), m_btnDone->y());
    // Lower than designed, the foot of the style's controls scrolls out of
    // view: Save and Cancel join Done on the row.
    const bool low = height() < kDesignHeight;
    QWidget* holder = low ? m_row : m_cvsControls;
    bool moved = false;
    for (QPushButton* button : {m_btnSave, m_btnCancel}) {
        if (button->parentWidget() == holder)
            continue;
        const bool shown = !button->isHidden();
        button->setParent(holder);
        button->setVisible(shown);
        moved = true;
    }
    if (low) {
        const int step = m_btnDone->width() + 12;
        m_btnSave->move(m_btnDone->x() - step, m_btnDone->y());
        m_btnCancel->move(m_btnDone->x() - 2 * step, m_btnDone->y());
    } else {
        m_btnSave->move(kSaveOnControls);
        m_btnCancel->move(kCancelOnControls);
    }
    if (moved)
        setTabOrders();
}

void winStyleEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitControls();
}

winStyleEditor::lblLabel* winStyleEditor::label(int index) const
{
    for (lblLabel* l : m_labels) {
        if (l->Index() == index)
            return l;
    }
    return nullptr;
}

PrintStylePtr winStyleEditor::rowStyle(int row) const
{
    return row >= 0 && row < m_rowStyles.size() ? m_rowStyles[row] : nullptr;
}

bool winStyleEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_body && event->type() == QEvent::Resize) {
        fitControls();
        return false;
    }
    if (event->type() == QEvent::KeyPress
        && (watched == m_tfLineWidth || watched == m_tfCornerWidth || watched == m_tfCornerHeight)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Digits and points only; the editing keys are swallowed too, so a
        // value is corrected by selecting it and typing over it. Tab and
        // back-tab still move the focus on: taking them would trap the
        // keyboard in the field.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        // A comma is taken as well: it is the decimal separator where users
        // type one, and dropping it would turn "1,5" into 15.
        const QString text = key->text();
        const bool allowed =
            text.size() == 1 && ((text[0] >= u'0' && text[0] <= u'9') || text[0] == u'.' || text[0] == u',');
        return !allowed;
    }
    if (event->type() == QEvent::KeyPress && watched == m_tfSize
        && static_cast<QKeyEvent*>(event)->text() == QLatin1String(",")) {
        // The mask has no place for a comma and would drop it, so that "1,5"
        // became 15: a decimal comma moves to the mask's point, as a point
        // does.
        QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, static_cast<QKeyEvent*>(event)->modifiers(),
                        QStringLiteral("."));
        QCoreApplication::sendEvent(m_tfSize, &point);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void winStyleEditor::Display()
{
    LoadList();
    selectDefaultStyle();
    exec();
}

void winStyleEditor::Event_Open()
{
    LoadList();
    selectDefaultStyle();
}

void winStyleEditor::selectDefaultStyle()
{
    for (int i = 0; i < m_lst->topLevelItemCount(); ++i) {
        if (m_lst->topLevelItem(i)->text(0).compare(QLatin1String("DefaultStyle"), Qt::CaseInsensitive) == 0) {
            m_lst->setCurrentItem(m_lst->topLevelItem(i));
            return;
        }
    }
}

void winStyleEditor::lst_Change()
{
    const QList<QTreeWidgetItem*> selected = m_lst->selectedItems();
    const int n = static_cast<int>(selected.size());
    if (n == 1) {
        LoadStyle(rowStyle(m_lst->indexOfTopLevelItem(selected.first())));
        m_cvsControls->show();
    } else {
        m_cvsControls->hide();
    }
    m_seg->button(1)->setEnabled(n == 1);
    m_seg->button(2)->setEnabled(n >= 1);
}

void winStyleEditor::segAddEditDelete_Action(int index)
{
    switch (index) {
    case 0: Handle_Add(); break;
    case 1: Handle_Edit(); break;
    case 2: Handle_Delete(); break;
    default: break;
    }
}

void winStyleEditor::LoadList()
{
    StyleDictionary& dict = EnsureDictStyles();
    m_lst->clear();
    m_rowStyles.clear();
    QList<std::pair<QString, PrintStylePtr>> entries;
    const QStringList keys = dict.Keys();
    for (const QString& key : keys)
        entries.append({key, dict.Lookup(key)});
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    const QSignalBlocker block(m_lst);
    for (const auto& [name, style] : entries) {
        // The list shows text as it is; "&" needs no doubling here.
        auto* row = new QTreeWidgetItem(m_lst, {name, style->Type});
        Q_UNUSED(row);
        m_rowStyles.append(style);
    }
    // No row is selected now: the panel and the buttons follow.
    lst_Change();
}

void winStyleEditor::LoadStyle(const PrintStylePtr& style)
{
    if (!style)
        return;
    m_tfName->setText(style->Name);
    m_tfSize->setText(SizeFieldText(static_cast<double>(style->TextSize)));
    // A font or alignment the pop-ups do not list is added to them, so that
    // showing and saving the style keeps it.
    if (!SetPMText(m_pmAlignment, style->TextAlign) && !style->TextAlign.isEmpty()) {
        m_pmAlignment->addItem(style->TextAlign);
        m_pmAlignment->setCurrentIndex(m_pmAlignment->count() - 1);
    }
    if (!SetPMText(m_pmFonts, style->TextFont) && !style->TextFont.isEmpty()) {
        m_pmFonts->addItem(style->TextFont);
        m_pmFonts->setCurrentIndex(m_pmFonts->count() - 1);
    }
    m_cbBold->setChecked(style->Bold);
    m_cbItalic->setChecked(style->Italic);
    m_cbUnderline->setChecked(style->Underline);
    m_tfLineWidth->setText(FormatOneDecimal(style->LineWidth));
    m_tfCornerWidth->setText(FormatOneDecimal(style->CornerWidth));
    m_tfCornerHeight->setText(FormatOneDecimal(style->CornerHeight));
    m_loadedNumbers.clear();
    for (const QLineEdit* field : {m_tfSize, m_tfLineWidth, m_tfCornerWidth, m_tfCornerHeight})
        m_loadedNumbers.insert(field, field->text());
    m_cvTextColor->cColor = style->TextColor;
    m_cvTextColor->update();
    m_cvFillColorText->cColor = style->FillColor;
    m_cvFillColorText->update();
    m_cvFillColorShape->cColor = style->FillColor;
    m_cvFillColorShape->update();
    m_cvLineColor->cColor = style->LineColor;
    m_cvLineColor->update();
    setRadio(m_rbShape, style->Type.compare(QLatin1String("Shape"), Qt::CaseInsensitive) == 0);
    setRadio(m_rbText, style->Type.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0);
    UpdateSample();
}

void winStyleEditor::SetEdit(bool editing)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_tfName, m_tfSize, m_pmAlignment, m_pmFonts, m_cbBold,
                                                      m_cbItalic, m_cbUnderline, m_tfLineWidth, m_tfCornerWidth,
                                                      m_tfCornerHeight, m_cvTextColor, m_cvFillColorText,
                                                      m_cvFillColorShape, m_cvLineColor, m_rbShape, m_rbText})
        w->setEnabled(editing);
    m_btnDone->setEnabled(!editing);
    m_btnSave->setVisible(editing);
    m_btnCancel->setVisible(editing);
    m_lst->setEnabled(!editing);
}

void winStyleEditor::ClearAll()
{
    m_tfName->clear();
    m_tfSize->setText(SizeFieldText(12));
    SetPMText(m_pmAlignment, mStrings::Left());
    m_pmFonts->setCurrentIndex(-1);
    m_cbBold->setChecked(false);
    m_cbItalic->setChecked(false);
    m_cbUnderline->setChecked(false);
    m_tfLineWidth->setText(QStringLiteral("1.0"));
    m_tfCornerWidth->setText(QStringLiteral("0.0"));
    m_tfCornerHeight->setText(QStringLiteral("0.0"));
    m_cvTextColor->cColor = QColor(0, 0, 0);
    m_cvFillColorText->cColor = QColor(255, 255, 255);
    m_cvFillColorShape->cColor = QColor(255, 255, 255);
    m_cvLineColor->cColor = QColor(0, 0, 0);
    for (ColorCanvas* c : {m_cvTextColor, m_cvFillColorText, m_cvFillColorShape, m_cvLineColor})
        c->update();
    m_taSample->clear();
    m_taSample->setStyleSheet(QStringLiteral("QTextEdit { background: #FFFFFF; }"));
    m_cvShapeSample->oSample.reset();
    m_cvShapeSample->update();
}

void winStyleEditor::UpdateSample()
{
    if (!m_taSample || !m_cvShapeSample)
        return;  // still being built
    QFont font(m_pmFonts->currentText());
    const double size = fieldNumber(m_tfSize);
    if (size > 0)
        font.setPointSizeF(size);
    font.setBold(m_cbBold->isChecked());
    font.setItalic(m_cbItalic->isChecked());
    font.setUnderline(m_cbUnderline->isChecked());
    const QString align = m_pmAlignment->currentText();
    Qt::Alignment alignment = Qt::AlignHCenter;
    if (align.compare(mStrings::Left(), Qt::CaseInsensitive) == 0)
        alignment = Qt::AlignLeft;
    else if (align.compare(mStrings::Right_2(), Qt::CaseInsensitive) == 0)
        alignment = Qt::AlignRight;
    else if (align.compare(QLatin1String("Justify"), Qt::CaseInsensitive) == 0)
        alignment = Qt::AlignJustify;

    m_taSample->clear();
    m_taSample->setStyleSheet(QStringLiteral("QTextEdit { background: %1; }").arg(m_cvFillColorText->cColor.name(QColor::HexArgb)));
    m_taSample->setCurrentFont(font);
    m_taSample->setTextColor(m_cvTextColor->cColor);
    m_taSample->setAlignment(alignment);
    m_taSample->insertPlainText(SampleText());
    m_taSample->setAlignment(alignment);

    ShapeCanvas::RoundRect shape;
    constexpr double kDefaultBorder = 1;
    shape.width = m_cvShapeSample->width() - 4 * kDefaultBorder;
    shape.height = m_cvShapeSample->height() - 4 * kDefaultBorder;
    shape.fillColor = m_cvFillColorShape->cColor;
    shape.borderColor = m_cvLineColor->cColor;
    shape.borderWidth = fieldNumber(m_tfLineWidth);
    shape.cornerWidth = fieldNumber(m_tfCornerWidth);
    shape.cornerHeight = fieldNumber(m_tfCornerHeight);
    m_cvShapeSample->oSample = shape;
    m_cvShapeSample->repaint();
}

void winStyleEditor::Handle_Add()
{
    oSelectedStyle = PrintStyle::Create();
    m_editingListed = false;
    LoadStyle(oSelectedStyle);
    SetEdit(true);
    m_cvsControls->show();
}

void winStyleEditor::Handle_Edit()
{
    QTreeWidgetItem* current = m_lst->currentItem();
    if (!current || !current->isSelected())
        return;
    oSelectedStyle = rowStyle(m_lst->indexOfTopLevelItem(current));
    if (!oSelectedStyle)
        return;
    m_editingListed = true;
    LoadStyle(oSelectedStyle);
    SetEdit(true);
}

void winStyleEditor::Handle_Delete()
{
    if (m_lst->selectedItems().isEmpty())
        return;
    const qint64 answer = modGlobals::Alert(modGlobals::AlertTypes::Question, mStrings::Are_you_sure_you_want_to_5(),
                                            mStrings::Any_report_items_using_i(), mStrings::Delete(),
                                            mStrings::Cancel(), QString(), nullptr);
    if (answer == modGlobals::kAlertAction) {
        StyleDictionary& dict = EnsureDictStyles();
        for (int i = m_lst->topLevelItemCount() - 1; i >= 0; --i) {
            if (!m_lst->topLevelItem(i)->isSelected())
                continue;
            if (const PrintStylePtr style = rowStyle(i)) {
                dict.Remove(style->Name);
                m_changedStyles.append(style->Name);
            }
        }
    }
    LoadList();
}

void winStyleEditor::Handle_Save()
{
    const PrintStylePtr s = oSelectedStyle;
    if (!s)
        return;
    StyleDictionary& dict = EnsureDictStyles();
    const QString newName = m_tfName->text();

    // Saving over another style replaces it: ask first.
    const PrintStylePtr other = dict.Lookup(newName);
    if (other && other != s) {
        const qint64 answer = modGlobals::Alert(modGlobals::AlertTypes::Caution, mStrings::A_style_with_that_name(),
                                                mStrings::Saving_replaces_that_style(), mStrings::Replace(),
                                                mStrings::Cancel(), QString(), this);
        if (answer != modGlobals::kAlertAction)
            return;  // still editing, nothing stored
    }

    if (m_editingListed && newName.compare(s->Name, Qt::CaseInsensitive) != 0 && dict.Lookup(s->Name) == s) {
        dict.Remove(s->Name);
        m_changedStyles.append(s->Name);
    }

    // A number field left as it was loaded keeps the style's value (a size
    // of 0 shows as an empty field). One that was changed and does not read
    // (emptied, or no number at its start) keeps it too, and the user is
    // told which.
    const PrintStyle before = *s;
    QStringList kept;
    auto number = [&](const QLineEdit* field, double stored, QString caption) {
        const QString text = field->text();
        const auto loaded = m_loadedNumbers.constFind(field);
        if (loaded != m_loadedNumbers.constEnd() && *loaded == text)
            return stored;
        if (const std::optional<QString> pointed = numberText(field))
            if (const std::optional<double> n = platform::leadingNumber(*pointed))
                return *n;
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        const QString typed = typedText(field);
        kept << (typed.isEmpty() ? QStringLiteral("%1 was left empty; it stays %2.").arg(caption, QString::number(stored))
                                 : QStringLiteral("%1 does not hold a number (\u201C%2\u201D); it stays %3.")
                                       .arg(caption, typed, QString::number(stored)));
        return stored;
    };
    const double textSize = number(m_tfSize, double(s->TextSize), mStrings::Size());
    const double lineWidth = number(m_tfLineWidth, s->LineWidth, mStrings::Line_Width());
    const double cornerWidth = number(m_tfCornerWidth, s->CornerWidth, mStrings::Corner_Width());
    const double cornerHeight = number(m_tfCornerHeight, s->CornerHeight, mStrings::Corner_Height());

    if (m_editingListed && newName != s->Name)
        m_renamedStyles.append({s->Name, newName});
    s->Name = newName;
    s->TextFont = m_pmFonts->currentIndex() >= 0 ? m_pmFonts->currentText() : QString();
    s->Bold = m_cbBold->isChecked();
    s->Italic = m_cbItalic->isChecked();
    s->Underline = m_cbUnderline->isChecked();
    s->TextSize = static_cast<qint64>(std::trunc(textSize));
    s->TextAlign = m_pmAlignment->currentText();
    s->TextColor = m_cvTextColor->cColor;
    s->LineColor = m_cvLineColor->cColor;
    s->LineWidth = lineWidth;
    s->CornerWidth = cornerWidth;
    s->CornerHeight = cornerHeight;
    if (m_rbText->isChecked()) {
        s->Type = QStringLiteral("Text");
        s->FillColor = m_cvFillColorText->cColor;
    } else {
        s->Type = QStringLiteral("Shape");
        s->FillColor = m_cvFillColorShape->cColor;
    }
    // The entry takes the name as now written, letter case included.
    dict.Remove(s->Name);
    dict.setValue(s->Name, s);
    m_changedStyles.append(s->Name);

    LoadList();
    ClearAll();
    SetEdit(false);
    if (!kept.isEmpty()) {
        QString rest;
        if (!m_editingListed)
            rest = QStringLiteral("The new style was saved.");
        else if (before.Name != s->Name || !before.CompareAllButName(*s))
            rest = QStringLiteral("The other changes to the style were saved.");
        else
            rest = QStringLiteral("Nothing else of the style was changed.");
        modGlobals::MessageBox(kept.join(QLatin1Char('\n')), rest, this);
    }
}

} // namespace OXB_PrintKit
