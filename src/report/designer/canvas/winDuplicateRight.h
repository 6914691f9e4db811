#pragma once
#include <QDialog>
#include <QStringList>
#include <memory>

class QTreeWidget;
class ccOKCancel;

namespace OXB_DatabaseKit {
class DBWrapper;
}

namespace OXB_PrintKit {

// The field picker of "Create Multiple Fields on Right": every field of the
// data source on the left ("Report Fields"), the chosen ones on the right
// ("Fields to add") in the user's order. Double-clicking a field adds it,
// double-clicking a chosen entry removes it; text dragged onto the right list
// is added as it is.
class winDuplicateRight : public QDialog {
    Q_OBJECT
public:
    explicit winDuplicateRight(QWidget* parent = nullptr);

    // Fills the field list, shows the window modally and returns the chosen
    // full field names (empty after Cancel or the close box).
    QStringList Setup(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db);
    // Fills the field list without showing the window.
    void Fill(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db);

    QTreeWidget* lbFields() const { return m_fields; }
    QTreeWidget* lbDupes() const { return m_dupes; }
    ccOKCancel* ccOKCancel1() const { return m_ok; }

    void lbFields_DoubleClick();
    void lbDupes_DoubleClick();
    void lbDupes_DropText(const QString& text);
    void ccOKCancel1_OKClicked();
    void ccOKCancel1_CancelClicked();

    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper;
    QStringList fieldNames;

private:
    QTreeWidget* m_fields = nullptr;
    QTreeWidget* m_dupes = nullptr;
    ccOKCancel* m_ok = nullptr;
};

} // namespace OXB_PrintKit
