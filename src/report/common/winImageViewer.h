#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;
class QTreeWidget;

// The window in which the user manages the stored report pictures: the PNG
// files of the stored-images folder, listed by name, with a preview of the
// selected one, an Add and a Delete segment, and the way to the folder in the
// file manager. Several may be open at once; each rebuilds its list after its
// own actions only.
class winImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit winImageViewer(QWidget* parent = nullptr);

    void LoadList();
    void Handle_Add();
    void Handle_Delete();
    void segAddEditDelete1_Action(int index);

    QTreeWidget* lst() const { return m_lst; }
    QLabel* imgDisplay() const { return m_imgDisplay; }
    QWidget* segAddEditDelete1() const { return m_seg; }

    // How a picture is added to the stored-images folder (the report items'
    // image store installs it) and how the folder is shown in the file
    // manager. Return the previous handler.
    using StoreImageHandler = std::function<void()>;
    using OpenFolderHandler = std::function<void(const QString& folder)>;
    static StoreImageHandler setStoreImageHandler(StoreImageHandler handler);
    static OpenFolderHandler setOpenFolderHandler(OpenFolderHandler handler);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void lst_Change();
    void layoutControls();

    QTreeWidget* m_lst;
    QWidget* m_seg;
    QToolButton* m_segAdd;
    QToolButton* m_segDelete;
    QLabel* m_imgDisplay;
};
