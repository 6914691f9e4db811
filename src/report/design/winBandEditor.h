#pragma once
#include "report/design/PrintBand.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ccOKCancel;

namespace OXB_DatabaseKit {
class DBWrapper;
class FieldInfo;
class TableViewInfo;
} // namespace OXB_DatabaseKit

namespace ui {
class Anchors;
}

namespace OXB_PrintKit {

// The report's groups: the data source's tables and fields on the left, the
// bands in their order on the right. A double-click on a field puts a "Break"
// band on that field directly above "Body" and its "Trailing" band directly
// below; "Remove Group" takes a selected group out again; rows can be dragged
// into another order. The window works on copies: OK returns the edited list,
// anything else returns none.
class winBandEditor : public QDialog {
    Q_OBJECT
public:
    explicit winBandEditor(QWidget* parent = nullptr);
    ~winBandEditor() override;

    // The window within which the editor is shown modally.
    QPointer<QWidget> winParent;

    // Fills the window from copies of the bands, shows it modally and returns
    // the edited bands after OK, none after Cancel or the close box.
    std::optional<BandList> Setup(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                                         const BandList& bands);

    QTreeWidget* lbFields() const { return m_lbFields; }
    QTreeWidget* lbGroups() const { return m_lbGroups; }
    QLabel* Label1() const { return m_label1; }
    QCheckBox* cbLimit() const { return m_cbLimit; }
    QPushButton* btnRemoveGroup() const { return m_btnRemoveGroup; }
    ccOKCancel* ccOKCancel1() const { return m_ok; }

    // The band shown in a row of lbGroups (null outside the list).
    BandPtr rowBand(int row) const;

    BandList aroBands;
    std::optional<BandList> aroNewBands = BandList();

private:
    void Layout();
    void lbFields_DoubleClick();
    void lbFields_ExpandRow(QTreeWidgetItem* row);
    bool lbFields_MouseDown(const QPoint& point);
    void lbGroups_Change();
    void cbLimit_Action() { FillFieldListbox(); }
    void btnRemoveGroup_Action() { RemoveBand(); }
    void ccOKCancel1_CancelClicked();
    void ccOKCancel1_OKClicked() { Save(); }

    void FillFieldListbox();
    int GetBodyPosition() const;
    void InsertBand(const BandPtr& band);
    void RemoveBand();
    void Save();

    QTreeWidgetItem* groupRow(const BandPtr& band);
    void addFolder(const std::shared_ptr<OXB_DatabaseKit::TableViewInfo>& table);

    bool eventFilter(QObject* watched, QEvent* event) override;

    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper;
    QTreeWidgetItem* iFieldRow = nullptr;

    QTreeWidget* m_lbFields = nullptr;
    QTreeWidget* m_lbGroups = nullptr;
    QLabel* m_label1 = nullptr;
    QCheckBox* m_cbLimit = nullptr;
    QPushButton* m_btnRemoveGroup = nullptr;
    ccOKCancel* m_ok = nullptr;
    QWidget* m_body = nullptr; // the controls lie on it; it scrolls in a small window
    ui::Anchors* m_anchors = nullptr;
    ui::Anchors* m_rowAnchors = nullptr; // the hint and OK / Cancel, on the row below the body

    // Row tags: the bands of lbGroups by key, the tables and fields of lbFields.
    QHash<quintptr, BandPtr> m_bandTags;
    QHash<QTreeWidgetItem*, std::shared_ptr<OXB_DatabaseKit::TableViewInfo>> m_tableTags;
    QHash<QTreeWidgetItem*, std::shared_ptr<OXB_DatabaseKit::FieldInfo>> m_fieldTags;
};

} // namespace OXB_PrintKit
