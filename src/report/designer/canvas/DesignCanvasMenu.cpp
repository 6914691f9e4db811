// The contextual menu, drops from the object tree and the desktop, and the
// default menu presenter.
#include "report/designer/canvas/DesignCanvas.h"

#include "report/data/DBWrapper.h"
#include "report/data/SchemaMenus.h"
#include "report/design/DictStyles.h"
#include "report/design/PrintField.h"
#include "report/design/ReportImageStore.h"
#include "report/texts/TextConstants.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWidgetAction>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <cmath>
#include <map>

namespace OXB_PrintKit {

namespace {
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

CanvasMenuItem fromSchemaMenu(const OXB_DatabaseKit::MenuItem& entry)
{
    CanvasMenuItem out(entry.Text, entry.Name);
    if (const QString* tag = std::get_if<QString>(&entry.Tag))
        out.Tag = *tag;
    for (const auto& child : entry.children)
        out.children.push_back(fromSchemaMenu(child));
    return out;
}

// An entry whose label is a picture (a style drawn in its own font, colours
// and size): shown at the picture's own size, since an icon is squeezed into
// a small square. A click chooses it as it would a text entry.
class MenuPicture : public QLabel {
public:
    MenuPicture(const QImage& picture, QAction* action) : m_action(action)
    {
        setPixmap(QPixmap::fromImage(picture));
        setContentsMargins(8, 3, 8, 3);
        setMouseTracking(true);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
    }

protected:
    void enterEvent(QEnterEvent* e) override
    {
        setBackgroundRole(QPalette::Highlight);
        QLabel::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        setBackgroundRole(QPalette::Window);
        QLabel::leaveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()) || !m_action->isEnabled())
            return;
        m_action->trigger();
        // Close the whole menu, as a chosen text entry does.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(w))
                menu->close();
    }

private:
    QAction* m_action;
};

void buildQMenu(QMenu& menu, const CanvasMenuItem& item, std::map<QAction*, const CanvasMenuItem*>& map)
{
    for (const CanvasMenuItem& child : item.children) {
        if (child.isSeparator()) {
            menu.addSeparator();
        } else if (child.children.empty() && child.Text.isEmpty() && !child.Icon.isNull()) {
            auto* action = new QWidgetAction(&menu);
            auto* picture = new MenuPicture(child.Icon, action);
            action->setDefaultWidget(picture);
            // Highlighted as the keyboard moves onto it, as text entries are.
            QObject::connect(&menu, &QMenu::hovered, picture, [picture, action](QAction* current) {
                picture->setBackgroundRole(current == action ? QPalette::Highlight : QPalette::Window);
            });
            action->setEnabled(child.Enabled);
            menu.addAction(action);
            map[action] = &child;
        } else if (!child.children.empty()) {
            QMenu* sub = menu.addMenu(child.Text);
            sub->setEnabled(child.Enabled);
            buildQMenu(*sub, child, map);
        } else {
            QAction* action = menu.addAction(child.Text);
            if (!child.Icon.isNull())
                action->setIcon(QIcon(QPixmap::fromImage(child.Icon)));
            action->setEnabled(child.Enabled);
            map[action] = &child;
        }
    }
}
} // namespace

const CanvasMenuItem* QMenuPresenter::Present(QWidget* owner, const CanvasMenuItem& menu, const QPoint& globalPos)
{
    QMenu popup(owner);
    std::map<QAction*, const CanvasMenuItem*> map;
    buildQMenu(popup, menu, map);
    // A picture entry is chosen through its action's trigger, which the menu
    // reports here rather than as the answer of exec().
    QAction* triggered = nullptr;
    QObject::connect(&popup, &QMenu::triggered, &popup, [&triggered](QAction* a) { triggered = a; });
    QAction* chosen = popup.exec(globalPos);
    if (!chosen)
        chosen = triggered;
    const auto it = map.find(chosen);
    return it == map.end() ? nullptr : it->second;
}

void DesignCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    CanvasMenuItem menu;
    if (!ConstructContextualMenu(menu, event->pos().x(), event->pos().y()))
        return;
    event->accept();
    // The open menu takes the mouse off the canvas, which forgets the item
    // under it; the chosen command acts on the item the menu was opened for.
    const PrintItemPtr item = oHoverOverItem;
    const CanvasMenuItem* chosen = m_menuPresenter ? m_menuPresenter->Present(this, menu, event->globalPos()) : nullptr;
    if (!oHoverOverItem)
        oHoverOverItem = item;
    ContextualMenuAction(chosen);
}

bool DesignCanvas::ConstructContextualMenu(CanvasMenuItem& menu, qint64 x, qint64 y)
{
    if (!oDBWrapper)
        return false;
    const qint64 px = pageX(x);
    const qint64 py = pageY(y);
    if (SelectionIsOnlyBand() && oMouseInBand) {
        if (InBandIndex(py) < 0)
            return false;
        DownX = px;
        DownY = py;
        CanvasMenuItem fields = oDBWrapper->oDBInfo ? fromSchemaMenu(oDBWrapper->BuildSchemaMenuCompact())
                                                     : CanvasMenuItem();
        fields.Text = mStrings::Add_Field();
        fields.Name.clear();
        menu.append(std::move(fields));
        menu.append(CanvasMenuItem(QStringLiteral("-")));
        for (const QString& t : {mStrings::Add_Text(), mStrings::Add_Picture(), mStrings::Add_Rect(), mStrings::Add_Oval()})
            menu.append(CanvasMenuItem(t, t));
        menu.append(CanvasMenuItem(QStringLiteral("-")));
        menu.append(CanvasMenuItem(mStrings::Edit_Bands(), mStrings::Edit_Bands()));
        menu.append(CanvasMenuItem(QStringLiteral("-")));
        menu.append(CanvasMenuItem(mStrings::Minimize_Band_Size()));
        return true;
    }
    const PrintItemList selection = SelectedItems();
    if (selection.size() >= 2) {
        for (const QString& t : {mStrings::Duplicate(), mStrings::Align_Left_Edges(), mStrings::Align_Top_Edges(),
                                 mStrings::Align_Right_Edges(), mStrings::Align_Bottom_Edges(),
                                 mStrings::Distribute_Horizontally(), mStrings::Distribute_Vertically()})
            menu.append(CanvasMenuItem(t));
        if (SelectionIncludesPrintField()) {
            menu.append(CanvasMenuItem(QStringLiteral("-")));
            menu.append(CanvasMenuItem(mStrings::Create_Field_Labels_Left()));
            menu.append(CanvasMenuItem(mStrings::Create_Field_Labels_Abov()));
            menu.append(CanvasMenuItem(mStrings::Create_Field_Labels_In_H()));
        }
        return true;
    }
    if (selection.size() != 1)
        return false;
    oHoverOverItem = selection.first();
    bool canForward = false, canBack = false;
    if (oMouseInBand) {
        canForward = oHoverOverItem->CanMoveForward(oMouseInBand->Items());
        canBack = oHoverOverItem->CanMoveBack(oMouseInBand->Items());
    }
    const auto entry = [](const QString& text, bool enabled) {
        CanvasMenuItem e(text);
        e.Enabled = enabled;
        return e;
    };
    menu.append(entry(mStrings::Move_Forward(), canForward));
    menu.append(entry(mStrings::Move_Backward(), canBack));
    menu.append(entry(mStrings::Move_To_Front(), canForward));
    menu.append(entry(mStrings::Move_To_Back(), canBack));
    menu.append(CanvasMenuItem(QStringLiteral("-")));
    menu.append(CanvasMenuItem(mStrings::Duplicate()));
    if (SelectionIncludesPrintField())
        menu.append(CanvasMenuItem(mStrings::Duplicate_Right()));
    if (SelectionIncludesPrintField()) {
        menu.append(CanvasMenuItem(QStringLiteral("-")));
        menu.append(CanvasMenuItem(mStrings::Create_Field_Label_Left()));
        menu.append(CanvasMenuItem(mStrings::Create_Field_Label_Above()));
        menu.append(CanvasMenuItem(mStrings::Create_Field_Label_In_He()));
    }
    menu.append(CanvasMenuItem(QStringLiteral("-")));
    menu.append(BuildStyleMenu());
    return true;
}

CanvasMenuItem DesignCanvas::BuildStyleMenu()
{
    StyledBandList bands;
    for (const BandPtr& band : aroBands)
        bands.append(band);
    BuildStyles(bands, false);
    CanvasMenuItem sub(QStringLiteral("Styles"));
    StyleDictionary& dict = EnsureDictStyles();
    for (const QString& key : dict.Keys()) {
        const PrintStylePtr style = dict.Lookup(key);
        if (!style)
            continue;
        CanvasMenuItem e{QString()};
        e.Tag = style->Name;
        e.Icon = style->Draw();
        sub.append(std::move(e));
    }
    return sub;
}

bool DesignCanvas::ContextualMenuAction(const CanvasMenuItem* item)
{
    if (!item)
        return false;
    const QString key = item->key();
    // Commands that need the band or item under the mouse do nothing when
    // the pointer has left it since the menu opened.
    const auto withHover = [&](void (DesignCanvas::*command)(const PrintItemPtr&, PrintItemList&)) {
        if (oHoverOverItem && oMouseInBand)
            (this->*command)(oHoverOverItem, oMouseInBand->Items());
    };
    if (same(key, mStrings::Edit_Bands()))
        ShowBandEditor();
    else if (same(key, mStrings::Add_Text()))
        AddText(DownX, DownY);
    else if (same(key, mStrings::Add_Rect()))
        AddRect(DownX, DownY);
    else if (same(key, mStrings::Add_Oval()))
        AddOval(DownX, DownY);
    else if (same(key, mStrings::Add_Picture()))
        AddPicture(DownX, DownY);
    else if (same(key, mStrings::Align_Left_Edges()))
        AlignEdges(mStrings::Left(), SelectedItems());
    else if (same(key, mStrings::Align_Right_Edges()))
        AlignEdges(mStrings::Right(), SelectedItems());
    else if (same(key, mStrings::Align_Top_Edges()))
        AlignEdges(mStrings::Top(), SelectedItems());
    else if (same(key, mStrings::Align_Bottom_Edges()))
        AlignEdges(mStrings::Bottom(), SelectedItems());
    else if (same(key, mStrings::Move_Forward()))
        withHover(&DesignCanvas::HandleMoveForward);
    else if (same(key, mStrings::Move_Backward()))
        withHover(&DesignCanvas::HandleMoveBackward);
    else if (same(key, mStrings::Move_To_Front()))
        withHover(&DesignCanvas::HandleMoveToFront);
    else if (same(key, mStrings::Move_To_Back()))
        withHover(&DesignCanvas::HandleMoveToBack);
    else if (same(key, mStrings::Duplicate()))
        DuplicateItems();
    else if (same(key, mStrings::Duplicate_Right())) {
        if (oHoverOverItem)
            DuplicateRight(oHoverOverItem);
    } else if (same(key, mStrings::Create_Field_Label_Left()) || same(key, mStrings::Create_Field_Labels_Left()))
        AddLabelsLeft();
    else if (same(key, mStrings::Distribute_Horizontally()))
        DistributeHorizontally();
    else if (same(key, mStrings::Distribute_Vertically()))
        DistributeVertically();
    else if (same(key, mStrings::Create_Field_Label_Above()) || same(key, mStrings::Create_Field_Labels_Abov()))
        AddLabelsAbove();
    else if (same(key, mStrings::Create_Field_Label_In_He()) || same(key, mStrings::Create_Field_Labels_In_H()))
        AddLabelsToHeader();
    else if (same(key, mStrings::Minimize_Band_Size()))
        MinimizeBandSize();
    else if (!item->Name.isEmpty())
        AddField(DownX, DownY, item->Name);
    else if (StyleDictionary* dict = DictStyles()) {
        if (const PrintStylePtr style = dict->Lookup(item->Tag.toString()))
            ApplyStyle(style);
    }
    raiseSelectionChanged();
    invalidate();
    return false;
}

// ---- drops

void DesignCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && (data->hasText() || data->hasUrls()))
        event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && (data->hasText() || data->hasUrls()))
        event->acceptProposedAction();
}

void DesignCanvas::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data)
        return;
    const QPoint p = event->position().toPoint();
    QString file;
    QUrl fileUrl;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) {
            file = url.toLocalFile();
            fileUrl = url;
            break;
        }
    // Qt offers the text form of dropped file URLs as text too; that text is
    // the file, not a field name.
    const QString text = data->hasText() ? data->text() : QString();
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    const bool textIsTheFile =
        !file.isEmpty() && (firstLine.isEmpty() || QUrl(firstLine) == fileUrl || firstLine == file);
    if (data->hasText() && !textIsTheFile)
        DropObject(p.x(), p.y(), &text, nullptr);
    else if (!file.isEmpty())
        DropObject(p.x(), p.y(), nullptr, &file);
    else
        return;
    event->acceptProposedAction();
}

void DesignCanvas::DropObject(qint64 dropLeft, qint64 dropTop, const QString* text, const QString* file)
{
    const qint64 x = dropLeft - xOrigin - iPageXOffset;
    const qint64 y = static_cast<qint64>(std::trunc(double(dropTop) - 20.0 + double(std::llabs(yOrigin))));
    if (text) {
        ClearSelections();
        if (text->isEmpty())
            return;
        if (text->contains(QLatin1String(": "))) {
            const QStringList parts = text->split(QStringLiteral(": "));
            if (parts.size() != 2)
                return;
            AddConstant(x, y, parts[0]);
        } else if (same(*text, mStrings::New_Text())) {
            AddText(x, y);
        } else if (same(*text, mStrings::New_Image())) {
            AddPicture(x, y);
        } else if (same(*text, mStrings::New_Rect())) {
            AddRect(x, y);
        } else if (same(*text, mStrings::New_Oval())) {
            AddOval(x, y);
        } else if (same(*text, mStrings::New_Line())) {
            AddLine(x, y);
        } else if (same(*text, mDesignerStrings::New_Barcode())) {
            AddBarcode(x, y);
        } else {
            AddField(x, y, *text);
        }
        setFocus(Qt::OtherFocusReason);
        raiseSelectionChanged();
        return;
    }
    if (file) {
        ClearSelections();
        QImageReader reader(*file);
        const QImage picture = reader.read();
        if (picture.isNull())
            return;
        const QString name = StoreImage(*file, picture);
        if (!name.isEmpty())
            AddPicture(x, y, name);
    }
}

} // namespace OXB_PrintKit
