#pragma once
#include <QImage>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QVariant>
#include <vector>

class QWidget;

namespace OXB_PrintKit {

// Which keys are held down now, as the canvas's own key and mouse events
// report them: a key counts from its press to its release (auto-repeat does
// not release it), Shift follows the modifiers of every input event, and
// losing the keyboard focus forgets everything, since the releases that
// follow go to another widget.
class CanvasKeyState {
public:
    bool isHeld(int qtKey) const { return m_keys.contains(qtKey); }
    bool shift() const { return m_shift; }
    void press(int qtKey) { m_keys.insert(qtKey); }
    void release(int qtKey) { m_keys.remove(qtKey); }
    void setShift(bool down) { m_shift = down; }
    void clear()
    {
        m_keys.clear();
        m_shift = false;
    }

private:
    QSet<int> m_keys;
    bool m_shift = false;
};

// One entry of the canvas's contextual menu: "-" as text is a separator; an
// entry with children is a submenu. The key of a chosen entry is its Name, or
// its Text when the name is empty.
struct CanvasMenuItem {
    CanvasMenuItem() = default;
    explicit CanvasMenuItem(const QString& text, const QString& name = QString()) : Text(text), Name(name) {}
    QString Text;
    QString Name;
    QVariant Tag;
    QImage Icon;
    bool Enabled = true;
    std::vector<CanvasMenuItem> children;

    CanvasMenuItem& append(CanvasMenuItem item)
    {
        children.push_back(std::move(item));
        return children.back();
    }
    bool isSeparator() const { return Text == QLatin1String("-"); }
    QString key() const { return Name.isEmpty() ? Text : Name; }
};

// Shows a contextual menu and answers the entry chosen, or null when the
// menu was dismissed. Tests install one that picks an entry by its text.
class CanvasMenuPresenter {
public:
    virtual ~CanvasMenuPresenter() = default;
    virtual const CanvasMenuItem* Present(QWidget* owner, const CanvasMenuItem& menu, const QPoint& globalPos) = 0;
};

// The default: a QMenu built from the entries, shown at the point.
class QMenuPresenter : public CanvasMenuPresenter {
public:
    const CanvasMenuItem* Present(QWidget* owner, const CanvasMenuItem& menu, const QPoint& globalPos) override;
};

} // namespace OXB_PrintKit
