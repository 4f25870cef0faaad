// The engine's widgets: object inspector, tide graph, database and update panels.
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/ParsedCell.h"
#include "platform/chartengine/Tides.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/chartengine/tools/TideFileWriter.h"
#include "platform/chartengine/ui/DatabasePanel.h"
#include "platform/chartengine/ui/ObjectInspector.h"
#include "platform/chartengine/ui/TidesWindow.h"
#include "platform/chartengine/ui/UpdatesPanel.h"

#include "../../tests/TempFolder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

// Qt allows one application object per process, so the tests share this one, made on the first
// call.
QApplication& App()
{
    // QApplication keeps using argc and argv after its constructor returns, so they must live as
    // long as it does; hence the statics.
    static int argc = 1;
    static char name[] = "chartengine_widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// GoogleTest builds a new fixture for each test, so each has its own folder with fresh demo cells
// and may rename or add files without disturbing the others.
class EngineWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets cannot be constructed before the application object exists.
        App();
        std::string error;
        ASSERT_TRUE(WriteDemoCells(temp.Path() / "Charts" / "Demo", &error)) << error;
    }
    // Reads the folder as it is at the call, so a test must put its extra files in place first.
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    std::shared_ptr<GeoDatabase> Open()
    {
        std::shared_ptr<GeoDatabase> db;
        EXPECT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Demo", &db), S_OK);
        return db;
    }
    // Objects of a class within a few metres of a place.
    static std::vector<goGUID> PickAt(const std::shared_ptr<GeoDatabase>& db, const LonLat& p, const std::string& acronym)
    {
        GeoCover cover;
        // Five metres at about 111200 metres to a degree, roughly 0.000045 degrees. The box is
        // twice as wide in longitude, since those degrees shrink away from the equator: at 60
        // degrees they are half as long.
        const double d = 5.0 / 111200;
        const GeoRect r{deg2nrm(p.lon - 2 * d), deg2nrm(p.lat - d), deg2nrm(p.lon + 2 * d), deg2nrm(p.lat + d)};
        GeoCover__asn_GeoRect(&cover, &r);
        auto query = db->NewQuery();
        query->Run(cover, 10000, 10000, -1);
        query->Fetch();
        std::vector<goGUID> out;
        ChartObject o;
        // The box may hold objects of other classes too, so the class is compared here. Each match
        // carries the database handle, which the inspector needs to open it.
        while (query->Next(&o) == S_OK)
            if (o.ClassAcronym() == acronym)
                out.push_back({o.Id(), db});
        return out;
    }
    TempFolder temp;
};

TEST_F(EngineWidgetsTest, TheInspectorListsClassesAttributesAndMeaningsAndReportsTheSelection)
{
    const auto db = Open();
    std::vector<goGUID> picked = PickAt(db, DemoPlaces().updateWreck, "WRECKS");
    ASSERT_EQ(picked.size(), 1u);
    // The database handle is valid, so this entry reaches the failing GetObject rather than the
    // null test.
    picked.push_back({MakeObjectId(540, 4242, 1, "ZZ5DEMO1"), db});  // gone meanwhile
    TXObjectInspector inspector;
    std::vector<goGUID> selected;
    // Connected before SetInfo, so a signal sent while the list is filled would be recorded and
    // fail the check for an empty selection below.
    QObject::connect(&inspector, &TXObjectInspector::SelectObject, [&](const goGUID& g) { selected.push_back(g); });
    inspector.SetInfo(picked);
    QTreeWidget* tree = inspector.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* wreck = tree->topLevelItem(0);
    EXPECT_EQ(wreck->text(0), "WRECKS");
    EXPECT_TRUE(wreck->text(1).contains("Wreck")) << wreck->text(1).toStdString();
    // Keyed by acronym, so the checks do not depend on the order of the attribute rows.
    std::map<QString, QString> attributes;
    for (int i = 0; i < wreck->childCount(); ++i)
        attributes[wreck->child(i)->text(0)] = wreck->child(i)->text(1);
    EXPECT_EQ(attributes["VALSOU"], "2.5");
    EXPECT_TRUE(attributes["CATWRK"].startsWith("2 ")) << attributes["CATWRK"].toStdString();  // code and meaning
    EXPECT_EQ(attributes["OBJNAM"], "Demo New Wreck");
    EXPECT_EQ(tree->topLevelItem(1)->text(1), "not found");
    EXPECT_TRUE(selected.empty());  // filling the list selects nothing
    // An attribute row is chosen on purpose: the report must name the wreck above it, not the row
    // itself.
    tree->setCurrentItem(wreck->child(0));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].id, picked[0].id);
    // An empty list must also remove the rows shown before.
    inspector.SetInfo({});
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(EngineWidgetsTest, TheTideGraphShowsTheDayAndReadsHeightsUnderTheMouse)
{
    std::string error;
    ASSERT_TRUE(WriteTideFile(temp.Path() / "TIDES" / "demo.tcd", {DemoTideStation()}, &error)) << error;
    TidesDatabase tides;
    ASSERT_EQ(tides.Open(temp.Path() / "TIDES"), S_OK);
    std::shared_ptr<ITidesPort> port;
    ASSERT_EQ(tides.GetPort(0, &port), S_OK);
    TTidesWindow graph;
    // The plot area is this size less its margins, 525 by 219, starting at x = 30.
    graph.resize(563, 247);
    EXPECT_FALSE(graph.Calculate({2026, 12, 17}, 0.5));  // no port yet
    graph.SetPortA(port);
    ASSERT_TRUE(graph.Calculate({2026, 12, 17}, 0.5));
    // Both ends of the day count: 24 / 0.5 + 1 = 49 heights.
    EXPECT_EQ(graph.Heights().size(), 49u);
    graph.SetScale(0, 0);
    QImage picture(graph.size(), QImage::Format_RGB32);
    // Runs paintEvent into an image, with no window on screen.
    graph.render(&picture);
    std::vector<std::pair<double, double>> moved;
    QObject::connect(&graph, &TTidesWindow::MouseAction, [&](double h, double hours) { moved.emplace_back(h, hours); });
    // x = 30 is the left edge of the plot area. That gives hour 0, index 0 and fraction 0, so the
    // height reported is the first one without interpolation.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 100), QPointF(30, 100), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&graph, &move);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NEAR(moved[0].second, 0.0, 1e-9);  // the left edge is midnight
    EXPECT_NEAR(moved[0].first, graph.Heights()[0], 1e-9);
}

TEST_F(EngineWidgetsTest, TheDatabasePanelListsCellsAndReportsAnotherChoice)
{
    // Gives the charts folder a second database besides Demo.
    std::filesystem::create_directories(temp.Path() / "Charts" / "Other");
    TDBPanelAx panel;
    panel.SetDatabase({temp.Path() / "Charts", ""}, Open());
    EXPECT_EQ(panel.Cells()->topLevelItemCount(), 5);
    EXPECT_EQ(panel.Cells()->topLevelItem(3)->text(0), "ZZ5DEMO1");
    // Column 4 is the update number: items use the logical column numbers, which the moved header
    // sections do not change. The 1 comes from the update file ZZ5DEMO1.001 in the demo folder.
    EXPECT_EQ(panel.Cells()->topLevelItem(3)->text(4), "1");
    EXPECT_TRUE(panel.Cells()->topLevelItem(3)->text(6).contains("NOT FOR NAVIGATION"));
}

TEST_F(EngineWidgetsTest, TheDatabasePanelNamesWhatTheScanPassedOver)
{
    const auto charts = temp.Path() / "Charts" / "Demo";
    std::filesystem::create_directories(charts / "ENC_ROOT" / "ZZ7LOST1");
    // The link's target does not exist, so the folder lists the entry but opening it fails with
    // ENOENT.
    std::filesystem::create_symlink("moved-away.000", charts / "ENC_ROOT" / "ZZ7LOST1" / "ZZ7LOST1.000");
    TDBPanelAx panel;
    panel.SetDatabase({temp.Path() / "Charts", ""}, Open());
    ASSERT_EQ(panel.Cells()->topLevelItemCount(), 6) << "the five cells and the entry passed over";
    // Entries passed over are added after the cells, so with five cells the first of them is row
    // 5.
    const QTreeWidgetItem* lost = panel.Cells()->topLevelItem(5);
    EXPECT_EQ(lost->text(0), "ENC_ROOT/ZZ7LOST1/ZZ7LOST1.000");
    // The expected text is taken from strerror, so the check follows the platform's own wording.
    EXPECT_EQ(lost->text(6), QString("cannot be read: ") + std::strerror(ENOENT));
}

// A copy of the harbour cell cut short: the reader refuses it, and the panel says so with the
// reader's words instead of listing a cell with nothing in it.
TEST_F(EngineWidgetsTest, TheDatabasePanelNamesACellTheReaderRefuses)
{
    const auto charts = temp.Path() / "Charts" / "Demo";
    std::string bytes;
    {
        std::ifstream in(charts / "ZZ5DEMO1.000", std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), {});
    }
    // The temporary stream is destroyed at the end of the statement, which writes out and closes
    // the file before Open reads the folder.
    std::ofstream(charts / "ZZ5CUT01.000", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    TDBPanelAx panel;
    panel.SetDatabase({temp.Path() / "Charts", ""}, Open());
    ASSERT_EQ(panel.Cells()->topLevelItemCount(), 6) << "the five cells and the one refused";
    const QTreeWidgetItem* refused = panel.Cells()->topLevelItem(5);
    EXPECT_EQ(refused->text(0), "ZZ5CUT01.000");
    // The reader's message must arrive unchanged behind the panel's prefix.
    EXPECT_EQ(refused->text(6), "cannot be read: Data record is short on DDF file.");
}

TEST_F(EngineWidgetsTest, UpdatesAreCopiedInSequenceAndAppliedOnReopening)
{
    // The harbour cell without its update; the update waits in a folder with one from the future.
    const auto charts = temp.Path() / "Charts" / "Demo";
    const auto incoming = temp.Path() / "incoming";
    std::filesystem::create_directories(incoming);
    // Moving the file away, not copying it, makes the database open without the update, so that
    // ApplyUpdatesFrom has something to bring back.
    std::filesystem::rename(charts / "ZZ5DEMO1.001", incoming / "ZZ5DEMO1.001");
    CellContent third;  // a genuine third update of the same edition, with nothing between
    third.name = "ZZ5DEMO1";
    third.update = 3;
    third.firstRecordId = 900000;
    std::string error;
    ASSERT_TRUE(WriteS57Cell(incoming / "ZZ5DEMO1.003", third, &error)) << error;
    // The content still identifies another cell, but an unknown cell is settled before the
    // identity is checked, so this file gets status 3 and not 4.
    std::filesystem::copy_file(incoming / "ZZ5DEMO1.001", incoming / "ZZ9NONE1.001");
    auto db = Open();
    // Shows that the wreck comes from the update alone; finding it after the copy then proves the
    // update was applied.
    ASSERT_TRUE(PickAt(db, DemoPlaces().updateWreck, "WRECKS").empty());

    // ZZ5DEMO1 sorts before ZZ9NONE1, which fixes the order of the three results. Accepting update
    // 1 moves the cell's last number to 1, so update 3 is a gap where 2 was due.
    const std::vector<UpdateFileCheck> checks = CheckUpdateFiles(*db, incoming);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].updateNumber, 1);
    EXPECT_EQ(checks[0].status, 0);  // next in sequence
    EXPECT_EQ(checks[1].updateNumber, 3);
    EXPECT_EQ(checks[1].status, 2);  // .002 is missing
    EXPECT_EQ(checks[2].status, 3);  // no such cell

    TUpdatesPanelAX panel;
    panel.SetDatabase(db);
    // A weak pointer sees the database without keeping it alive, so it can tell whether the panel
    // holds it.
    std::weak_ptr<GeoDatabase> watch = db;
    db.reset();  // the panel's handle keeps the database alive on its own
    ASSERT_FALSE(watch.expired());
    int changed = 0, frames = 0;
    std::vector<int> done;
    QObject::connect(&panel, &TUpdatesPanelAX::DatabaseChanged, [&] { ++changed; });
    QObject::connect(&panel, &TUpdatesPanelAX::S57Updates, [&](int n) { done.push_back(n); });
    QObject::connect(&panel, &TUpdatesPanelAX::GoToFrame, [&](int, int, int, int) { ++frames; });
    int gaps = 0;
    // Asked for the gap only: update 1 is next in sequence and the file of the unknown cell is
    // passed over silently.
    const int copied = panel.ApplyUpdatesFrom(incoming, [&](const UpdateFileCheck& f) {
        ++gaps;
        EXPECT_EQ(f.updateNumber, 3);
        return UpdateGapAnswer::Skip;
    });
    // Of three files only .001 is copied; .003 is skipped by the answer and the third has no cell
    // here.
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(gaps, 1);
    EXPECT_TRUE(std::filesystem::exists(charts / "ZZ5DEMO1.001"));
    EXPECT_FALSE(std::filesystem::exists(charts / "ZZ5DEMO1.003"));
    EXPECT_EQ(changed, 1);
    // One signal carrying the count 1, not one signal for each file looked at.
    EXPECT_EQ(done, std::vector<int>{1});
    EXPECT_EQ(frames, 1);
    // The panel rescans the database it holds rather than opening another, so the old weak pointer
    // still leads to it.
    const auto reopened = watch.lock();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(PickAt(reopened, DemoPlaces().updateWreck, "WRECKS").size(), 1u);
    // Index 3 is ZZ5DEMO1, as in the panel's list; its update number rises once the copied file is
    // read.
    EXPECT_EQ(reopened->Cells()[3].update, 1);
}

}  // namespace
