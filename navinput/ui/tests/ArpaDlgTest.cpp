// The target dialog over a real message file: what it shows of a target, the trail settings it
// changes, the stored messages it lists, and the sentences it hands the output thread.
#include "userdata/tests/UserDbTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "navinput/AisMessages.h"
#include "navinput/AisSend.h"
#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "navinput/NavInputHooks.h"
#include "navinput/SentenceHandlers.h"
#include "navinput/TargetTable.h"
#include "navinput/ui/ArpaDlg.h"
#include "platform/os/Clock.h"

using namespace userdb_test;

namespace {

// Each test writes a slot of the shared TargetTable, points SelectedTarget at it, calls
// ShowSelectedTarget, and then calls the dialog's handlers directly, as a click would. Results are
// read back from the widgets, the slot, the alarm and redraw globals, the message store and the
// one-shot queue. SelectedTarget has to be set before the dialog is shown, because the call takes
// no argument. The state is global, so the fixture resets it before each test. The one
// QApplication is made on first use and never deleted, since Qt allows only one at a time and
// widgets need it.
QApplication& App()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must be
    // static rather than locals.
    static int argc = 1;
    static char name[] = "navinput-ui-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Joins the sentences with nothing between them, so a check on the start or length of the result
// also notices an unexpected extra sentence.
std::string Queued()
{
    std::string all;
    for (const std::string& s : TakeOneShotMessages()) all += s;
    return all;
}

class ArpaDlgTest : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        App();
        // A failure here ends SetUp early and the test body is skipped, but TearDown still runs;
        // it copes because resetting an empty dialog pointer does nothing.
        ASSERT_TRUE(OpenUserDatabase(1));
        // The fake clock and NowSeconds get the same moment, so code reading either one agrees on
        // the age of messages.
        clock.now = kNow;
        SetClock(&clock);
        NowSeconds = kNow;
        ResetTargetSlots();
        // The result is thrown away: it only takes out sentences left by an earlier test, which
        // Queued would otherwise return.
        TakeOneShotMessages();
        RedrawRequest = 0;
        AlrAlarmId = -1;
        // The sending test expects sequence number 0 in its sentence and 1 afterwards, so the
        // count must start here.
        AisSequenceId = 0;
        // The own transponder has been heard on the TCP input.
        AisPort = kTcpInputPort;
        TcpConnected = 1;
        dialog = std::make_unique<TArpaDlg>();
    }
    void TearDown() override
    {
        AisPort = -1;
        TcpConnected = 0;
        // The dialog goes before the clock and the user database it was working with.
        dialog.reset();
        // The clock is a member of the fixture, so the global pointer to it must be cleared before
        // the fixture is destroyed.
        SetClock(nullptr);
        UserDbFolder::TearDown();
    }

    // An AIS vessel in slot 4 with texts that look like markup.
    TTargetRecord& Vessel(uint32_t mmsi = 244123456)
    {
        // The slot itself is returned by reference, so a test can change the target after it has
        // been shown.
        TTargetRecord& t = TargetTable[4];
        t.TargetId = static_cast<int32_t>(mmsi);
        t.Kind = tkAis;
        t.Status = tsTracked;
        t.AisDynamic.Mmsi = mmsi;
        t.AisDynamic.Channel = 'B';
        t.AisDynamic.Rot = 20;
        t.AisDynamic.Heading = 90;
        std::strcpy(t.Name, "<b>BOLD</b>");
        std::strcpy(t.AisStatic.CallSign, "<i>X");
        std::strcpy(t.AisStatic.Destination, "<a href=x>HERE</a>");
        // One number carries two facts: 71 is split into the ship type 70 and the cargo digit 1.
        t.AisStatic.ShipType = 71;
        // The four distances are from the antenna, so the length is 10 + 2 = 12 and the breadth 2
        // + 2 = 4.
        t.AisStatic.ToBow = 10;
        t.AisStatic.ToStern = 2;
        t.AisStatic.ToPort = 2;
        t.AisStatic.ToStarboard = 2;
        t.AisStatic.Draught = 255;
        SelectedTarget = 4;
        return t;
    }

    static constexpr std::time_t kNow = 1717236000;
    FakeClock clock;
    std::unique_ptr<TArpaDlg> dialog;
};

}  // namespace

TEST_F(ArpaDlgTest, AnAisTargetsDetailsAreShownAsPlainText)
{
    TTargetRecord& t = Vessel();
    dialog->ShowSelectedTarget();
    // The handler is called without a real click, so the button's down state has to be set by hand
    // first.
    dialog->btnAis->SetDown(true);
    dialog->btnAisClick();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->height(), dialog->FullHeight);
    EXPECT_EQ(dialog->edArpaId->text().toStdString(), "<b>BOLD</b>");
    EXPECT_EQ(dialog->txId->text().toStdString(), "  <i>X");
    EXPECT_EQ(dialog->pnDest->text().toStdString(), "<a href=x>HERE</a>");
    // text() returns the markup unchanged even for a label that would render it, so only the
    // format proves that the tags are shown literally.
    for (QLabel* label : {dialog->txId, dialog->pnDest, dialog->pnCall, dialog->pnType})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    EXPECT_EQ(dialog->pnType->text().toStdString(), "70  Cargo ship");
    EXPECT_EQ(dialog->pnCargo->text().toStdString(), "Hazard or pollutant cat. A");
    // The rate arrives as 4.733 times the square root of degrees per minute: (20 / 4.733)² is
    // about 17.9, shown as 18.
    EXPECT_EQ(dialog->pnRot->text().toStdString(), "18 \u00B0/m.");
    EXPECT_EQ(dialog->pnSize->text().toStdString(), "len:12  brd:4  drg:---");
    EXPECT_EQ(t.AisStatic.Draught, 255);  // shown as not available, kept as received
    EXPECT_TRUE(dialog->btnAis->isVisible());

    // The next target's cargo digit has no item: "---", not the text shown before.
    t.AisStatic.ShipType = 77;
    dialog->Update();
    EXPECT_EQ(dialog->pnCargo->text().toStdString(), "---");
    EXPECT_EQ(dialog->CargoIndex, 6);
}

TEST_F(ArpaDlgTest, TrailAndColourChoicesReachTheSlot)
{
    TTargetRecord& t = TargetTable[3];
    t.TargetId = 12;
    t.Kind = tkRadar;
    t.TrackMode = 1;
    t.Colour = 3;
    t.TrailCount = 30;
    SelectedTarget = 3;
    dialog->ShowSelectedTarget();
    // The button's name is one above its mode: rbArpaTrack2 stands for TrackMode 1. The handler
    // below takes the mode itself.
    EXPECT_TRUE(dialog->rbArpaTrack2->isChecked());
    EXPECT_EQ(dialog->height(), dialog->ShortHeight);
    EXPECT_FALSE(dialog->btnAis->isVisible());
    EXPECT_EQ(dialog->txArpaId->text().toStdString(), "12");

    dialog->rbArpaTrackMouseDown(1);
    EXPECT_EQ(RedrawRequest, 0);  // no change, no repaint
    dialog->rbArpaTrackMouseDown(2);
    EXPECT_EQ(t.TrackMode, 2);
    EXPECT_EQ(RedrawRequest, 1);
    dialog->ColourClick(5);
    EXPECT_EQ(t.Colour, 5);
    // 40 characters are cut to 31, leaving room for the terminating zero.
    dialog->edArpaId->setText(QString(40, 'N'));
    dialog->edArpaIdChange();
    EXPECT_EQ(std::strlen(t.Name), 31u);
    // The trail's 30 points are dropped by setting the count to 0.
    dialog->DeleteClick();
    EXPECT_EQ(t.TrailCount, 0);
}

// The colour the user sees in the middle of a panel.
QColor Shown(QWidget* panel)
{
    // The panel is really painted into an image, so this sees what the style draws and not just a
    // stored property. The centre keeps clear of any frame.
    const QImage picture = panel->grab().toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

TEST_F(ArpaDlgTest, TheColourPanelsShowTheObjectColoursAndAClickGivesTheTrailThatColour)
{
    // The object colours as the program starts with them (Windows values, red in the low byte).
    const uint32_t colours[7] = {0x0000FF, 0xFF0000, 0x00C000, 0x00F0FF, 0xFF00FF, 0x000000, 0x00B0FF};
    // Colour numbers start at 1, so number n is entry n - 1. Number 4 is 0x00F0FF: red 0xFF, green
    // 0xF0, blue 0, which is QColor(255, 240, 0).
    std::copy(std::begin(colours), std::end(colours), ObjectColourTable);
    TTargetRecord& t = TargetTable[3];
    t.TargetId = 12;
    t.Kind = tkRadar;
    // Starting at 6 makes every case a real change, including the first, red, and the last, black.
    t.Colour = 6;
    SelectedTarget = 3;
    dialog->ShowSelectedTarget();
    dialog->FormShow();
    struct Case {
        const char* panel;
        uint8_t colour;  // the colour number the click gives the target
        QColor shown;
    } const cases[] = {
        {"pRed", 1, QColor(255, 0, 0)},     {"pBlue", 2, QColor(0, 0, 255)},
        {"pGreen", 3, QColor(0, 192, 0)},   {"pYellow", 4, QColor(255, 240, 0)},
        {"pMagenta", 5, QColor(255, 0, 255)}, {"pBlack", 6, QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        auto* panel = dialog->findChild<QWidget*>(c.panel);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Shown(panel), c.shown);
        // A real press goes through the panel's event handling, unlike the direct ColourClick
        // calls. sendEvent delivers it before returning, so the event may live on the stack.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &press);
        EXPECT_EQ(t.Colour, c.colour);
        // The trail sample shows what the chart will draw the trail in.
        EXPECT_EQ(Shown(dialog->pArpaTrackN), c.shown);
        EXPECT_EQ(Shown(dialog->pArpaTrackW), c.shown);
    }
    // A colour number the panels do not offer shows black.
    dialog->ColourClick(1);
    // The table does hold an orange seventh entry, yet the sample must be black. The click just
    // before made it red, so black cannot be left over from the last case.
    t.Colour = 7;
    dialog->ShowSelectedTarget();
    EXPECT_EQ(Shown(dialog->pArpaTrackN), QColor(0, 0, 0));
}

TEST_F(ArpaDlgTest, ClosingOnALostTargetFreesItsSlot)
{
    TTargetRecord& t = TargetTable[8];
    t.TargetId = 40;
    t.Kind = tkRadar;
    t.Status = tsLost;
    SelectedTarget = 8;
    AlrAlarmId = 7;
    dialog->ShowSelectedTarget();
    // Closing sets the id to -1, which marks the slot as free, and also clears the pending alarm
    // number.
    dialog->btnOKClick();
    EXPECT_EQ(t.TargetId, -1);
    EXPECT_EQ(AlrAlarmId, -1);
}

TEST_F(ArpaDlgTest, TheOwnShipShowsItsTransponderDataAndNoTrailSettings)
{
    TTargetRecord& own = TargetTable[kOwnTransponderSlot];
    own.Kind = tkOwnShipView;
    own.AisDynamic.Mmsi = 211234560;
    // Positions are in 1/10000 of a minute, so one degree is 60 * 10000 = 600000. Speed and course
    // are in tenths: 123 is 12.3 and 2705 is 270.5.
    own.AisDynamic.Lat = 55 * 600000;
    own.AisDynamic.Lon = 10 * 600000;
    own.AisDynamic.Sog = 123;
    own.AisDynamic.Cog = 2705;
    SelectedTarget = kOwnTransponderSlot;
    dialog->ShowSelectedTarget();
    EXPECT_TRUE(dialog->gbTrack->isHidden());
    EXPECT_TRUE(dialog->ckCpa->isHidden());
    EXPECT_FALSE(dialog->btnOwn->isHidden());
    // The test never sets TargetId; showing the own ship copies it from the MMSI.
    EXPECT_EQ(own.TargetId, 211234560);
    EXPECT_FLOAT_EQ(own.Speed, 12.3f);
    EXPECT_EQ(dialog->txArpaHdg->text().toStdString(), "270.5 \u00B0");
    EXPECT_EQ(dialog->txArpaLat->text().toStdString(), " 55\u00B0 00.000' N");
}

TEST_F(ArpaDlgTest, TheMessageListShowsATargetsMessagesAndTheOwnShipAll)
{
    ASSERT_TRUE(StoreAisMessage(kNow - 50, "01.06.24  09:00  244123456  Bd.Safe", "FROM THE VESSEL"));
    ASSERT_TRUE(StoreAisMessage(kNow - 40, "01.06.24  09:10  211000111  Ad.Safe", "FROM ANOTHER"));
    // This message is 40 s older than the keeping time, so neither list below may contain it.
    ASSERT_TRUE(StoreAisMessage(kNow - 40 - kAisMessageKeep, "01.05.24  09:10  244123456  Bd.Safe", "OLD"));
    Vessel();
    dialog->ShowSelectedTarget();
    dialog->btnMess->SetDown(true);
    dialog->btnMessClick();
    ASSERT_EQ(dialog->cmbMess->count(), 1);
    EXPECT_EQ(dialog->memoTxt->toPlainText().toStdString(), "FROM THE VESSEL");
    EXPECT_TRUE(dialog->memoTxt->isReadOnly());
    EXPECT_TRUE(dialog->rbB->isChecked());
    EXPECT_TRUE(dialog->rbSafety->isChecked());

    TargetTable[kOwnTransponderSlot].Kind = tkOwnShipView;
    SelectedTarget = kOwnTransponderSlot;
    dialog->ShowSelectedTarget();
    dialog->btnMess->SetDown(true);
    dialog->btnMessClick();
    ASSERT_EQ(dialog->cmbMess->count(), 2);
    // The newest message comes first, so index 1 is the vessel's, 50 s old, after the other one,
    // 40 s old.
    dialog->cmbMess->setCurrentIndex(1);
    dialog->cmbMessChange();
    EXPECT_EQ(dialog->memoTxt->toPlainText().toStdString(), "FROM THE VESSEL");
}

TEST_F(ArpaDlgTest, SendingStoresACopyAndQueuesTheSentencesForTheTransponder)
{
    Vessel();
    dialog->ShowSelectedTarget();
    dialog->btnAis->SetDown(true);
    dialog->btnAisClick();  // fills the MMSI the header names
    dialog->btnMess->SetDown(true);
    dialog->btnMessClick();
    dialog->btnNewClick();
    EXPECT_EQ(dialog->cmbMess->currentText().toStdString(), "Message to 244123456");
    // Pasted text is cut to the 6-bit set: line ends become blanks, bytes outside it are dropped.
    dialog->memoTxt->setPlainText(QString::fromUtf8("alter course\r\nnow \u00E9~*"));
    EXPECT_EQ(dialog->memoTxt->toPlainText().toStdString(), "ALTER COURSE NOW *");
    dialog->rbA->setChecked(true);
    dialog->btnSendClick();

    const std::string sent = Queued();
    // After the sequence number 0 come the addressed MMSI, channel 1 for rbA, and message type 12,
    // a safety text.
    EXPECT_EQ(sent.rfind("!AIABM,1,1,0,244123456,1,12,", 0), 0u) << sent;
    // The match must be the last 7 characters: ",0*", two checksum digits and the line end. A
    // second sentence would put the first match earlier and fail.
    EXPECT_EQ(sent.find(",0*"), sent.size() - 7) << sent;  // text: no fill bits
    EXPECT_EQ(AisSequenceId, 1);
    EXPECT_EQ(dialog->height(), dialog->ShortHeight);
    const auto stored = ListAisMessages(kNow, false, 244123456);
    ASSERT_EQ(stored.size(), 1u);
    // The first 15 characters are the date and time, "dd.mm.yy  hh:mm", and are left out of the
    // comparison.
    EXPECT_EQ(stored[0].Header.substr(15), "  244123456  Tx Safe");
    EXPECT_EQ(stored[0].Text, "ALTER COURSE NOW *");
}

TEST_F(ArpaDlgTest, AnAlarmIsAcknowledgedWithItsNumber)
{
    AlrAlarmId = 31;
    SelectedTarget = kOwnTransponderSlot;
    TargetTable[kOwnTransponderSlot].Kind = tkOwnShipView;
    dialog->ShowAisAlarm("TX MALFUNCTION");
    EXPECT_EQ(dialog->cmbMess->currentText().toStdString(), "ALARM -- ALARM -- ALARM -- ALARM");
    EXPECT_EQ(dialog->memoTxt->toPlainText().toStdString(), "TX MALFUNCTION");
    EXPECT_TRUE(dialog->btnConfirm->isEnabled());
    EXPECT_FALSE(dialog->btnSend->isEnabled());
    dialog->btnConfirmClick();
    // The ten characters end at the asterisk, so the checksum is not compared.
    EXPECT_EQ(Queued().substr(0, 10), "$AIACK,31*");
    EXPECT_EQ(AlrAlarmId, -1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ArpaDlgTest, TheOwnVoyageDataGoOutAsOneSentence)
{
    TTargetRecord& own = TargetTable[kOwnTransponderSlot];
    own.Kind = tkOwnShipView;
    own.AisStatic.Draught = 255;
    std::strcpy(own.AisStatic.Destination, "KIEL");
    SelectedTarget = kOwnTransponderSlot;
    SetupImage.Params.PersonsOnBoard = 3;
    dialog->ShowSelectedTarget();
    dialog->TypeIndex = 19;  // cargo ship
    dialog->StatusIndex = 0;
    dialog->CargoIndex = 6;
    dialog->btnOwnClick();
    EXPECT_FALSE(dialog->btnSet->isEnabled());
    // The field's fixed decimal point and blanks are removed first, so an empty entry compares as
    // an empty string.
    EXPECT_EQ(dialog->edDraught->text().remove('.').trimmed().toStdString(), "");  // not transmitted: no 25.5 m
    EXPECT_EQ(dialog->edDest->text().toStdString(), "KIEL");
    EXPECT_TRUE(dialog->cmbCargo->isEnabled());

    // Comma, dollar and asterisk structure a sentence, so they must not get into a field; letters
    // become capitals.
    dialog->edDest->setText("kiel, $pier*1");
    EXPECT_EQ(dialog->edDest->text().toStdString(), "KIEL PIER1");
    EXPECT_TRUE(dialog->btnSet->isEnabled());
    // 24:00 is sent as 235900, keeping the day and month entered.
    dialog->edEta->setText("31/12  24:00");
    dialog->edDraught->setText("07.5");
    // Index 2 supplies the second digit of the type: cargo ship 70 becomes 72.
    dialog->cmbCargo->setCurrentIndex(2);
    dialog->btnSetClick();
    const std::string vsd = Queued();
    EXPECT_EQ(vsd.substr(0, vsd.find('*')), "$AIVSD,72,7.5,3,KIEL PIER1,235900,31,12,0,") << vsd;
    EXPECT_TRUE(dialog->btnAis->Down());
}
