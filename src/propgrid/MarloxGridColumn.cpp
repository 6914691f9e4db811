#include "propgrid/MarloxGridColumn.h"

MarloxGridColumn::MarloxGridColumn(const QString& id, const QString& title, qint64 width)
    : ID(id), mTitle(title), mWidth(QString::number(width))
{
}

MarloxGridColumn::MarloxGridColumn(const QString& id, const QString& title, const QString& width)
    : ID(id), mTitle(title), mWidth(width)
{
}

void MarloxGridColumn::tell(const char* name)
{
    if (mObserver)
        mObserver->UpdateProperty(QVariant::fromValue(this), QString::fromLatin1(name));
}

void MarloxGridColumn::setAlignment(qint64 value) { mAlignment = value; tell("alignment"); }
void MarloxGridColumn::setCanResize(bool value) { mCanResize = value; tell("canresize"); }
void MarloxGridColumn::setCanSort(bool value) { mCanSort = value; tell("cansort"); }
void MarloxGridColumn::setOverrideWidth(qint64 value) { mOverrideWidth = value; tell("overridewidth"); }
void MarloxGridColumn::setSortDirection(qint64 value) { mSortDirection = value; tell("sortdirection"); }
void MarloxGridColumn::setTitle(const QString& value) { mTitle = value; tell("title"); }
void MarloxGridColumn::setWidth(const QString& value) { mWidth = value; tell("width"); }
