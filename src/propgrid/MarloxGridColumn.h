#pragma once
// A column descriptor that tells its observer each time a property is set.

#include <QString>
#include <QVariant>

#include <memory>

// Told that a named property of another object has been set. The value is
// the object itself; the name is the property's name in lower case.
class MarloxUpdateInterface {
public:
    virtual ~MarloxUpdateInterface() = default;
    virtual void UpdateProperty(const QVariant& value, const QString& name) = 0;
};

class MarloxGridColumn;
Q_DECLARE_METATYPE(MarloxGridColumn*)

class MarloxGridColumn {
public:
    MarloxGridColumn(const QString& id, const QString& title, qint64 width);
    MarloxGridColumn(const QString& id, const QString& title, const QString& width);

    QString ID;
    // The observer, kept alive while the column refers to it.
    std::shared_ptr<MarloxUpdateInterface> mObserver;

    qint64 Alignment() const { return mAlignment; }
    void setAlignment(qint64 value);
    bool CanResize() const { return mCanResize; }
    void setCanResize(bool value);
    bool CanSort() const { return mCanSort; }
    void setCanSort(bool value);
    qint64 OverrideWidth() const { return mOverrideWidth; }
    void setOverrideWidth(qint64 value);
    qint64 SortDirection() const { return mSortDirection; }
    void setSortDirection(qint64 value);
    QString Title() const { return mTitle; }
    void setTitle(const QString& value);
    QString Width() const { return mWidth; }
    void setWidth(const QString& value);

private:
    void tell(const char* name);

    qint64 mAlignment = 0;
    bool mCanResize = true;
    bool mCanSort = true;
    qint64 mOverrideWidth = -1;
    qint64 mSortDirection = -1;
    QString mTitle;
    QString mWidth;
};
