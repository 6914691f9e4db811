#include "plist/plistBinary.h"

#include KS_LIBPLIST_HEADER // libplist's plist/plist.h

#include <cstdint>
#include <limits>
#include <vector>

namespace plistBinary {
namespace {

// The layout of a "bplist00" file: the 8-byte header, the objects, the
// offset table (one offset per object) and a 32-byte trailer.
constexpr qint64 kHeaderSize = 8;
constexpr qint64 kTrailerSize = 32;
// What one entry costs in the XML text at the least (its element, key line
// and line ends), before its indentation and its content.
constexpr qint64 kEntryCost = 32;

class Structure {
public:
    explicit Structure(const QByteArray& bytes)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.constData())), m_size(bytes.size())
    {
    }

    // Empty when the file may be handed to the converter.
    QString check()
    {
        if (m_size < kHeaderSize || QByteArray::fromRawData(reinterpret_cast<const char*>(m_data), 8) != QByteArrayLiteral("bplist00"))
            return QStringLiteral("it is not of version 00");
        if (m_size < kHeaderSize + kTrailerSize)
            return QStringLiteral("the file is too short");
        const qint64 trailer = m_size - kTrailerSize;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        const quint64 objects = number(trailer + 8, 8);
        const quint64 top = number(trailer + 16, 8);
        const quint64 table = number(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return QStringLiteral("its trailer is damaged");
        if (objects == 0 || top >= objects || table < quint64(kHeaderSize) || table >= quint64(trailer)
            || objects > (quint64(trailer) - table) / quint64(m_offsetSize))
            return QStringLiteral("its trailer is damaged");
        m_objects = objects;
        m_table = qint64(table);
        return walk(top);
    }

private:
    // The big-endian unsigned number of width bytes at pos (inside the file).
    quint64 number(qint64 pos, int width) const
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | m_data[pos + i];
        return value;
    }

    // The offset of object index; -1 when it lies outside the object area.
    qint64 offsetOf(quint64 index) const
    {
        const quint64 offset = number(m_table + qint64(index) * m_offsetSize, m_offsetSize);
        if (offset < quint64(kHeaderSize) || offset >= quint64(m_table))
            return -1;
        return qint64(offset);
    }

    // Reads the element count of the object whose marker is at pos; pos
    // moves past the count. False when it does not fit.
    bool count(qint64& pos, quint64& result) const
    {
        const int low = m_data[pos] & 0x0f;
        ++pos;
        if (low != 0x0f) {
            result = quint64(low);
            return true;
        }
        if (pos >= m_table || (m_data[pos] & 0xf0) != 0x10)
            return false;
        const int width = 1 << (m_data[pos] & 0x0f);
        ++pos;
        if (width > 8 || pos + width > m_table)
            return false;
        result = number(pos, width);
        pos += width;
        return true;
    }

    // Do n units of size bytes fit between pos and the offset table?
    bool fits(qint64 pos, quint64 n, quint64 size) const
    {
        const quint64 room = quint64(m_table - pos);
        return n <= room / size;
    }

    bool charge(qint64 bytes)
    {
        m_expanded += bytes;
        return m_expanded <= kMaxExpandedBytes;
    }

    QString walk(quint64 top)
    {
        struct Pending {
            quint64 index;
            int depth;
        };
        std::vector<Pending> stack{{top, 0}};
        const QString tooLarge = QStringLiteral("it would expand to more than %1 MB of text").arg(kMaxExpandedBytes >> 20);
        if (!charge(kEntryCost))
            return tooLarge;
        while (!stack.empty()) {
            const Pending item = stack.back();
            stack.pop_back();
            qint64 pos = offsetOf(item.index);
            if (pos < 0)
                return QStringLiteral("an object lies outside the file");
            const int marker = m_data[pos];
            const int kind = marker >> 4;
            const int low = marker & 0x0f;
            quint64 n = 0;
            switch (kind) {
            case 0x0: // null, false, true, fill
                break;
            case 0x1: // integer
            case 0x2: // real
                if (low > 4 || !fits(pos + 1, 1, quint64(1) << low))
                    return QStringLiteral("a number is damaged");
                if (!charge(40))
                    return tooLarge;
                break;
            case 0x3: // date
                if (!fits(pos + 1, 1, 8))
                    return QStringLiteral("a date is damaged");
                if (!charge(40))
                    return tooLarge;
                break;
            case 0x4: // data, written as Base64
            case 0x5: // ASCII text
            case 0x6: // UTF-16 text
            case 0x7: // UTF-8 text
            case 0x8: { // UID
                quint64 unit = kind == 0x6 ? 2 : 1;
                if (kind == 0x8) {
                    n = quint64(low) + 1;
                    ++pos;
                } else if (!count(pos, n)) {
                    return QStringLiteral("a value is damaged");
                }
                if (!fits(pos, n, unit))
                    return QStringLiteral("a value runs past the end of the file");
                // Base64 takes 4 characters per 3 bytes; a UTF-16 unit up to
                // 3 bytes of UTF-8; an escaped "&" five.
                const quint64 text = kind == 0x4 ? n / 3 * 4 + n / 48 + 8 : n * (kind == 0x6 ? 3 : 5);
                if (text > quint64(kMaxExpandedBytes) || !charge(qint64(text)))
                    return tooLarge;
                break;
            }
            case 0xa: // array
            case 0xc: // set
            case 0xd: { // dict: the key references, then the value references
                if (item.depth >= kMaxDepth)
                    return QStringLiteral("it is nested deeper than %1 levels").arg(kMaxDepth);
                if (!count(pos, n))
                    return QStringLiteral("a container is damaged");
                const quint64 refs = kind == 0xd ? n * 2 : n;
                if ((kind == 0xd && n > std::numeric_limits<quint64>::max() / 2) || !fits(pos, refs, quint64(m_refSize)))
                    return QStringLiteral("a container runs past the end of the file");
                for (quint64 i = 0; i < refs; ++i) {
                    const quint64 ref = number(pos + qint64(i) * m_refSize, m_refSize);
                    if (ref >= m_objects)
                        return QStringLiteral("a container refers to an object that does not exist");
                    // Every reference becomes an entry of its own, indented
                    // by its depth; a key is charged with its value.
                    if ((kind != 0xd || i >= n) && !charge(kEntryCost + item.depth + 1))
                        return tooLarge;
                    stack.push_back({ref, item.depth + 1});
                }
                break;
            }
            default:
                return QStringLiteral("it holds an object of unknown type");
            }
        }
        return QString();
    }

    const unsigned char* m_data;
    qint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objects = 0;
    qint64 m_table = 0;
    qint64 m_expanded = 0;
};

} // namespace

bool toXml(const QByteArray& bytes, QByteArray* xml, QString* why)
{
    xml->clear();
    if (bytes.size() > qint64(std::numeric_limits<uint32_t>::max())) {
        *why = QStringLiteral("the file is too large");
        return false;
    }
    const QString fault = Structure(bytes).check();
    if (!fault.isEmpty()) {
        *why = fault;
        return false;
    }
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root) {
        *why = QStringLiteral("it is damaged");
        return false;
    }
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &text, &length);
    plist_free(root);
    if (!text) {
        *why = QStringLiteral("it could not be converted");
        return false;
    }
    *xml = QByteArray(text, qsizetype(length));
    plist_to_xml_free(text);
    return true;
}

} // namespace plistBinary
