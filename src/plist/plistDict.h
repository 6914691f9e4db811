#pragma once
#include "platform/Dictionary.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>
#include <vector>

class plist;
class plistLineReader;

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QWidget;

// A colour as a property list stores it: red, green and blue, no transparency.
struct plistColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const plistColor&, const plistColor&) = default;
};

// One node of a property-list tree: a dict, whose entries are found by key,
// or an array, whose entries are keyed by their position ("0", "1", ...).
//
// Every entry has a key and a type name in `types`; a leaf also has its value
// text in `values`; a container entry ("dict" or "array") is a child node that
// hangs under the same key. Keys compare without regard to letter case. The
// node's key order is the order of `types`, which keeps the order in which the
// keys were first stored.
//
// Errors are recorded on the owning file object (`rootClass`) as an error flag
// and a message; the operations themselves return normally. A node that
// belongs to no file object records nothing.
//
// The binders of controls and windows (SetCheckbox ... GetWindow,
// AppendListbox, AppendPopup, AppendWindow) are defined in the ks_plist_ui
// library, which links Qt Widgets.
class plistDict {
public:
    plistDict();
    ~plistDict();
    plistDict(const plistDict&) = delete;
    plistDict& operator=(const plistDict&) = delete;

    // Cursor over the node's keys.
    qint64 currentIndex = 0;
    bool eof = false;
    // Number of the most recently appended or read array element.
    qint64 indexOf = -1;
    bool isArray = false;
    // The key under which the node hangs in its parent; "root" for the root.
    QString name;
    plistDict* parent = nullptr;
    // Search marks of the file object's value search: key -> bool.
    platform::Dictionary searched;
    // key -> type name, one entry per entry of the node.
    platform::Dictionary types;
    // key -> value text, one entry per leaf.
    platform::Dictionary values;

    // --- structure -------------------------------------------------------
    QString AbsolutePath();
    void AddChild(const QString& name);
    bool AddArray(const QString& name);
    void AppendArray();
    void AppendDict();
    void AppendBoolean(bool value);
    void AppendColor(const plistColor& value);
    void AppendData(const QString& value);
    // Throws NilObjectException for an invalid date.
    void AppendDate(const QDateTime& value);
    void AppendDouble(double value);
    void AppendInteger(qint64 value);
    void AppendString(const QString& value);
    // Appends an array holding list[start] ... list[end].
    void AppendList(const QStringList& list, qint64 start, qint64 end);
    bool CheckArray();
    // The child container under the key; an empty dict is added when there is
    // none. Returns nullptr when a leaf holds the key.
    plistDict* child(const QString& name);
    // The dict or array element whose key is the decimal text of position;
    // nullptr when there is none. Adds nothing.
    plistDict* index(qint64 position);
    qint64 count() const;
    QString CurrentKey();
    void MoveFirst();
    void MoveNext();
    void MoveLast();

    static QString BracketsToCode(const QString& text);
    static QString CodeToBrackets(const QString& text);
    static QString StripAll(const QString& text);
    static QString MakeTwo(qint64 number);

    // --- copying, moving, removing ---------------------------------------
    void Copy(const QString& key, plistDict* destination);
    // Moves the entry into destination (the source is removed).
    void Move(const QString& key, plistDict* destination);
    void Move(const QString& key, plistDict* destination, bool remove, const QString& newName);
    void Rename(const QString& oldKey, const QString& newKey);
    // Removes the entry of that key with everything under it. Throws
    // KeyNotFoundException when the node has no such entry.
    void Remove(const QString& key);
    // Removes the element at that index of an array node; the later elements
    // move down by one.
    void RemoveAt(qint64 index);

    // --- checks and helpers ----------------------------------------------
    void SetError(bool flag, const QString& message);
    bool Exists(const QString& key) const;
    // Throws KeyNotFoundException when the node has no such entry.
    QString GetType(const QString& key) const;
    bool TypeOK(const QString& key);

    // --- typed getters: a missing key is first stored with the default ------
    bool GetBoolean(const QString& key);
    bool GetBoolean(const QString& key, bool defaultValue);
    plistColor GetColor(const QString& key);
    plistColor GetColor(const QString& key, const plistColor& defaultValue);
    QString GetData(const QString& key);
    QString GetData(const QString& key, const QString& defaultValue);
    // An invalid QDateTime stands for "no date".
    QDateTime GetDate(const QString& key);
    QDateTime GetDate(const QString& key, const QDateTime& defaultValue);
    double GetDouble(const QString& key);
    double GetDouble(const QString& key, double defaultValue);
    qint64 GetInteger(const QString& key);
    qint64 GetInteger(const QString& key, qint64 defaultValue);
    // Replaces list with the texts of the array entry key; with startFlag not
    // 0 the list begins with an empty text at position 0.
    void GetList(const QString& key, QStringList& list, qint64 startFlag);
    double GetReal(const QString& key);
    double GetReal(const QString& key, double defaultValue);
    QString GetString(const QString& key);
    QString GetString(const QString& key, const QString& defaultValue);
    QString GetValue(const QString& key);
    QString GetValue(const QString& key, const QString& defaultValue);

    // --- typed setters: an entry of another type is left as it is -----------
    void SetBoolean(const QString& key, bool value);
    void SetColor(const QString& key, const plistColor& value);
    void SetData(const QString& key, const QString& value);
    // Throws NilObjectException for an invalid date.
    void SetDate(const QString& key, const QDateTime& value);
    void SetDouble(const QString& key, double value);
    void SetInteger(const QString& key, double value);
    void SetList(const QString& key, const QStringList& list, qint64 first, qint64 last);
    void SetReal(const QString& key, double value);
    void SetString(const QString& key, const QString& value);

    // --- reading, writing, dumping ----------------------------------------
    // Sets the node up and, with read on, reads its entries from the reader.
    // Throws NilObjectException when read is on and there is no reader.
    void Load(plistLineReader* reader, const QString& name, bool array, plistDict* parent,
              plist* owner, bool read);
    // Writes the node's entries, each line indented by depth TABs. Refuses
    // what would not read back as it is (met only in trees read from
    // malformed text): KeyNotFoundException for a leaf without a value;
    // UnsupportedFormatException for a type name that is no element name, a
    // data text that begins with a control character or holds a line break,
    // and two containers under one array index. The lines before the entry
    // stay written.
    void Write(QTextStream& stream, qint64 depth);
    // The annotated listing that Dump appends to the clipboard.
    QString DumpText(qint64 depth);
    void Dump(qint64 depth);

    // --- controls and windows (ks_plist_ui) -------------------------------
    void AppendListbox(QTreeWidget* listbox);
    void AppendPopup(QComboBox* popup);
    void AppendWindow(QWidget* window);
    void SetCheckbox(QCheckBox* checkbox);
    void GetCheckbox(QCheckBox* checkbox);
    void SetRadio(QRadioButton* radio);
    void GetRadio(QRadioButton* radio);
    void SetEditField(QLineEdit* field);
    void GetEditField(QLineEdit* field);
    void SetStaticText(QLabel* label);
    void GetStaticText(QLabel* label);
    void SetPopup(QComboBox* popup);
    void GetPopup(QComboBox* popup, bool selectDefault);
    void SetListbox(QTreeWidget* listbox);
    void GetListbox(QTreeWidget* listbox, bool selectDefault);
    void SetWindow(const QString& entryName, QWidget* window);
    void GetWindow(const QString& entryName, QWidget* window);

    // The deepest nesting of containers that Load reads; deeper containers
    // are added empty and their lines are read into the enclosing node.
    static constexpr int kMaxLoadDepth = 256;

protected:
    // 1: the key holds that type; 2: no entry of the key; 0: another type
    // (recorded as a type mismatch).
    qint64 CheckType(const QString& key, const QString& typeName);

    // The child nodes in the order they were added, and the key of each.
    std::vector<std::unique_ptr<plistDict>> children;
    QStringList childrenNames;
    plist* rootClass = nullptr;

private:
    plistDict* addContainer(const QString& key, bool array);
    plistDict* appendContainer(bool array);
    plistDict* newChild(const QString& key, bool array);
    bool appendLeaf(const QString& typeName, const QString& value);
    QString nextElementKey();
    bool setLeaf(const QString& key, const QString& typeName, const QString& value);
    bool setReal(const QString& key, double value);
    bool moveEntry(const QString& key, plistDict* destination, bool remove, const QString& newName);
    void copyEntriesInto(plistDict* target);
    std::unique_ptr<plistDict> cloneTree() const;
    void loadAt(plistLineReader* reader, const QString& name, bool array, plistDict* parent,
                plist* owner, bool read, int depth);
    plistDict* firstChildNamed(const QString& key) const;
    QList<plistDict*> childrenNamed(const QString& key) const;
    void removeChildrenNamed(const QString& key);
    void rebuildChildIndex();
    bool inSubtreeOf(const QString& key, const plistDict* node) const;
    int depth() const;
    void loadEntries(plistLineReader& reader, int depth);
    static bool parseDate(const QString& text, QDateTime& result);
    void writeEntries(const std::function<void(const QString&)>& emitLine, qint64 depth, bool annotate);

    QString path;
    // Case-folded child name -> the children of that name, in position order.
    QHash<QString, QList<plistDict*>> m_childIndex;
};
