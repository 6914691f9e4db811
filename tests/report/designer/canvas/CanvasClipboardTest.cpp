// Copy, cut and paste of report items, also from one canvas to another.
#include "CanvasTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace canvastest;
using namespace OXB_PrintKit;

namespace {
void putOnClipboard(const QByteArray& payload)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("VorlenClipboardType"), payload);
    QGuiApplication::clipboard()->setMimeData(data);
}
} // namespace

using CanvasClipboard = CanvasFixture;

TEST_F(CanvasClipboard, CopyAndPasteBetweenTwoCanvases)
{
    PrintItemPtr t = add(body, QStringLiteral("text"), 10, 10, 50, 14, QStringLiteral("Text1"));
    PrintItemPtr r = add(body, QStringLiteral("rect"), 100, 10, 20, 20, QStringLiteral("Rect1"));
    canvas->SelectItems({body, t, r});
    canvas->HandleEditCopy();
    const QByteArray payload = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("VorlenClipboardType"));
    EXPECT_TRUE(payload.startsWith('['));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());

    DesignCanvas other;
    other.resize(700, 900);
    BandPtr otherBody = makeBand(QStringLiteral("Body"), 50, &other);
    PrintItemPtr taken = makeItem(QStringLiteral("text"), 0, 0, 10, 10, &other, QStringLiteral("Text1"));
    otherBody->AppendItem(taken);
    other.aroBands = {otherBody};
    other.Reset(612, 792, 36, 36, 36, 36);
    other.SelectBand(otherBody);
    bool copy = false, cut = false, paste = false;
    other.CopyCutPasteFlags(copy, cut, paste);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(paste);
    other.HandleEditPaste();
    ASSERT_EQ(otherBody->Items().size(), 3);
    EXPECT_EQ(otherBody->Items()[1]->Left(), 15);
    EXPECT_EQ(otherBody->Items()[1]->Top(), 15);
    EXPECT_EQ(otherBody->Items()[1]->UID(), QStringLiteral("Text2"));
    EXPECT_EQ(otherBody->Items()[2]->UID(), QStringLiteral("Rect1"));
    EXPECT_TRUE(otherBody->Items()[2]->Selected());
    EXPECT_TRUE(otherBody->Selected());
    EXPECT_EQ(otherBody->Items()[2]->Designer(), &other);
    ASSERT_EQ(other.aroUndo.size(), 1); // the paste is a step of its own
    other.Undo();
    EXPECT_EQ(other.aroBands[0]->Items().size(), 1);
}

TEST_F(CanvasClipboard, BadPayloadsBeepAndChangeNothing)
{
    PrintItemPtr t = add(body, QStringLiteral("text"), 10, 10, 50, 14, QStringLiteral("Text1"));
    canvas->SelectItem(t);
    const std::vector<QByteArray> payloads{
        "not json",
        "{\"type\": \"text\"}",
        "[{\"type\": \"text\", \"uid\": \"A\", \"position\": [0, 0, 10, 10]}, {\"type\": \"gizmo\"}]",
        "[{\"type\": \"image\", \"uid\": \"I\", \"name\": \"../../etc/passwd\", \"position\": [0, 0, 10, 10]}]",
        "[17]",
    };
    for (const QByteArray& p : payloads) {
        SCOPED_TRACE(p.toStdString());
        const int before = beeps;
        putOnClipboard(p);
        canvas->HandleEditPaste();
        EXPECT_EQ(beeps, before + 1);
        EXPECT_EQ(body->Items().size(), 1);
        EXPECT_TRUE(t->Selected());
        EXPECT_TRUE(canvas->aroUndo.isEmpty());
    }
    QGuiApplication::clipboard()->clear();
    canvas->HandleEditPaste();
    canvas->ClearSelections();
    canvas->HandleEditPaste();
    EXPECT_EQ(beeps, int(payloads.size()) + 2);
}

TEST_F(CanvasClipboard, CutDeletesAndSelectsTheBandAndMenuStatesFollowTheSelection)
{
    PrintItemPtr t = add(body, QStringLiteral("text"), 10, 10, 50, 14, QStringLiteral("Text1"));
    PrintItemPtr l = add(body, QStringLiteral("line"), 10, 40, 0, 0, QStringLiteral("Line1"));
    PrintItemPtr h = add(header, QStringLiteral("rect"), 10, 10, 10, 10, QStringLiteral("Rect1"));
    QGuiApplication::clipboard()->clear();
    struct Row {
        PrintItemList selection;
        bool copy, paste;
    };
    bool copy = false, cut = false, paste = false;
    canvas->SelectItems({});
    canvas->CopyCutPasteFlags(copy, cut, paste);
    EXPECT_FALSE(copy || cut || paste);
    canvas->SelectItems({t, l});
    canvas->CopyCutPasteFlags(copy, cut, paste);
    EXPECT_TRUE(copy && cut);
    EXPECT_FALSE(paste); // nothing on the clipboard yet
    canvas->SelectItems({t, h});
    canvas->CopyCutPasteFlags(copy, cut, paste);
    EXPECT_FALSE(copy || cut);
    canvas->SelectItems({body, t});
    canvas->CopyCutPasteFlags(copy, cut, paste);
    EXPECT_FALSE(copy);

    canvas->SelectItems({t, l});
    canvas->HandleEditCut();
    EXPECT_TRUE(body->Items().isEmpty());
    EXPECT_TRUE(body->Selected());
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Delete Items")});
    canvas->CopyCutPasteFlags(copy, cut, paste);
    EXPECT_TRUE(paste);
    canvas->HandleEditPaste();
    EXPECT_EQ(body->Items().size(), 2);
    canvas->Undo();
    canvas->Undo();
    EXPECT_EQ(canvas->aroBands[1]->Items().size(), 2);
}
