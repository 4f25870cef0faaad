/*
 * Ties the numbered texts of a language file to the places that show them. Build fills one flat
 * table through Builder, with a row for each pairing of a key with a control, list item, form
 * caption or notice slot, and LanguageMap hands that table out. A key may stand in several rows,
 * and a control may take its hint, caption and items from different keys. The items of the F1 list
 * are divided between translated rows, kF1Built and kF1Empty, whose indexes have to fit together.
 */
#include "core/LanguageMap.h"

#include <initializer_list>
#include <vector>

namespace {

using R = TLngRole;

// Collects the rows in the order of the calls. Nothing here compares a row with earlier ones or
// checks a name against a form, so a mistyped name is stored like a good one.
class Builder {
public:
    // Each row is section, key, form, control, role and index. The index is an item, a heading or
    // a notice slot, and 0 where the role needs none.
    std::vector<TLngTarget> rows;

    // One key feeding several controls of a form with the same role.
    void To(const char* section, int key, const char* form, std::initializer_list<const char*> controls, R role,
            int index = 0)
    {
        // Key and index stay the same for the whole list: key 34 of BtnHint gives three rows that
        // differ only in the control.
        for (const char* control : controls) rows.push_back({section, key, form, control, role, index});
    }
    // Keys first, first + 1, ... each feeding one control.
    void Run(const char* section, int firstKey, const char* form, std::initializer_list<const char*> controls, R role)
    {
        // A control's key follows from its place in the list, so inserting or removing a name
        // shifts the keys of all names behind it. Where a key is skipped or feeds several
        // controls, the run has to end and a new one begin.
        int key = firstKey;
        for (const char* control : controls) rows.push_back({section, key++, form, control, role, 0});
    }
    // Keys first .. first + count - 1 into items firstItem .. of one control.
    void Items(const char* section, int firstKey, int count, const char* form, const char* control, int firstItem)
    {
        // Key and item advance together: firstKey 18, count 2 and firstItem 3 give key 18 to item
        // 3 and key 19 to item 4.
        for (int i = 0; i < count; ++i) rows.push_back({section, firstKey + i, form, control, R::Item, firstItem + i});
    }
    // A notice belongs to no form, so form and control are null and index holds the slot. Whoever
    // reads the rows has to look at the role before using either name.
    void Notice(const char* section, int key, int slot) { rows.push_back({section, key, nullptr, nullptr, R::Notice, slot}); }
    // The null control tells a form's own title from the caption of a control on it, since both
    // have the role Caption.
    void FormCaption(const char* section, int key, const char* form) { rows.push_back({section, key, form, nullptr, R::Caption, 0}); }
};

constexpr const char* F1 = "Form1";

// Adds the rows section by section. The numbers are the keys under which the texts stand in the
// language files, so they cannot be renumbered here alone. A control with both a hint and a
// caption appears in two calls, often under different sections.
std::vector<TLngTarget> Build()
{
    Builder b;

    // Tool buttons and tool bars.
    b.Run("BtnHint", 1, F1,
          {"ExitBtn", "Show2DBtn", "Show3DBtn", "ZoomInBtn", "ZoomOutBtn", "Wbtn", "Abtn", "Bbtn", "Cbtn", "Dbtn",
           "Ebtn", "Fbtn", "Gbtn", "AutoBtn", "QueryBtn", "BearingBtn", "Arpa1Btn", "Arpa2Btn", "EventMarkBtn",
           "RouteBtn", "TrackBtn", "SymbolBtn", "ToolBtn", "btnPosition", "btnBearNm", "btnTrack", "btnMiniAuto",
           "btn3DTide", "btnDataInfo", "S52Btn", "btnPrintRt", "btnAddRt", "btnPickRt"},
          R::Hint);
    // The run above has 33 names and ends at key 33. Key 34 stands apart because one text serves
    // three buttons.
    b.To("BtnHint", 34, F1, {"btnDelRt", "btnSyDel", "btnLiDel"}, R::Hint);
    b.Run("BtnHint", 35, F1, {"btnChangeRt", "btnDrawRt"}, R::Hint);
    b.To("BtnHint", 37, F1, {"btnRtOk", "btnSyOk", "btnLiOk"}, R::Hint);
    // LineBar takes key 38 and btnAisLog, the 24th name, key 61.
    b.Run("BtnHint", 38, F1,
          {"LineBar", "btnLiDraw", "SymbBar", "btnSyEdit", "btnSyDraw", "btnSar", "btnCopyRt", "btnReplay",
           "btnLogLog", "btnAisDb", "btnLogRoute", "btn3DCheck", "btnLiEdit", "btnCalcRt", "btnListRt", "btnLiList",
           "btnScreenshots", "WeatherBtn", "RadarBtn", "AisBtn", "btnFiles", "btnFilesAllDel", "btnFilesSelDel",
           "btnAisLog"},
          R::Hint);

    // Edit fields, up-downs, combo boxes and their labels.
    b.To("EditHint", 1, F1, {"edFwd", "udFwd"}, R::Hint);
    b.To("EditHint", 2, F1, {"Daylight"}, R::Hint);
    b.To("EditHint", 3, F1, {"DispMode"}, R::Hint);
    b.To("EditHint", 4, F1, {"cmbDepthSave"}, R::Hint);
    b.To("EditHint", 5, F1, {"edShallowCont", "udShallowCont", "txShallow"}, R::Hint);
    b.To("EditHint", 6, F1, {"edSafety", "udSafety", "txSafety"}, R::Hint);
    b.To("EditHint", 7, F1, {"edDeepCont", "udDeepCont", "txDeep"}, R::Hint);
    b.To("EditHint", 8, F1, {"edSector", "udSector"}, R::Hint);
    b.To("EditHint", 9, F1, {"edResolution", "udResolution", "txResolution"}, R::Hint);
    b.To("EditHint", 10, F1, {"cmbDepthUnit", "txDptUnit"}, R::Hint);
    b.To("EditHint", 11, F1, {"edBoatVector", "udBoatVector"}, R::Hint);
    // Here each key has one control, from udBoatConv on 12 to cmb3DPal on 16. The calls before and
    // after give one key to an edit field and its up-down, so that both show the same hint.
    b.Run("EditHint", 12, F1, {"udBoatConv", "udWpLane", "udWpRadius", "udBoatMag", "cmb3DPal"}, R::Hint);
    b.To("EditHint", 17, F1, {"ed3DFrom", "ud3DFrom"}, R::Hint);
    b.To("EditHint", 18, F1, {"ed3DTo", "ud3DTo"}, R::Hint);
    b.To("EditHint", 19, F1, {"ed3DDepth", "ud3DDepth"}, R::Hint);
    b.To("EditHint", 20, F1, {"ed3DTide", "ud3DTide"}, R::Hint);
    b.To("EditHint", 21, F1, {"cmb3Ddata"}, R::Hint);
    b.To("EditHint", 22, F1, {"edMonitor", "udMonitor"}, R::Hint);
    b.To("EditHint", 23, F1, {"txAisRange", "cmbAisRange"}, R::Hint);
    b.To("EditHint", 24, F1, {"txTrackTime", "cmbAisTrack"}, R::Hint);
    b.To("EditHint", 25, F1, {"edMiniSpeed", "udMiniSpeed"}, R::Hint);
    b.To("EditHint", 26, F1, {"txCpaDist", "edCpaDist", "udCpaDist"}, R::Hint);
    b.To("EditHint", 27, F1, {"txCpaTime", "cmbCpaTime"}, R::Hint);

    // Check boxes.
    b.Run("CheckHint", 1, F1, {"ckHide", "ckHide2", "ckHints", "ck3DRelief", "ckDataPass", "ck3DMark"}, R::Hint);
    // Key 7 is shared by two boxes, so the run of single boxes stops at 6 and goes on at 8.
    b.To("CheckHint", 7, F1, {"ckLoranPos", "ckDeccaPos"}, R::Hint);
    b.Run("CheckHint", 8, F1,
          {"ckShowLane", "ckRouteLeg", "ckAisTracks", "ckAisNames", "ckCpaShow", "ckScreenKeyb", "ckAisWarnings",
           "ckAisMsgs", "ckAisLog"},
          R::Hint);

    // Panels, group boxes and read-outs (no keys 10 and 20).
    b.Run("PanelHint", 1, F1,
          {"ZoomPanel", "GpsPanel", "CursPanel", "TrackPanel", "DepthPanel", "WindPanel", "Notice", "cbSetupAlarm",
           "gbPres"},
          R::Hint);
    // Starting at 11 keeps tbBoatOff on its own key. Joined to the run above it would get 10, and
    // each name after it the key before its own.
    b.Run("PanelHint", 11, F1,
          {"tbBoatOff", "tbBoatSens", "gbBoatVector", "gbBoatConv", "gb3DCont", "gb3DTide", "gb3DDot", "gbDataBase",
           "rgDataData"},
          R::Hint);
    b.Run("PanelHint", 21, F1,
          {"gbDataSelection", "gbLogFile", "WpPanel", "boxETA", "boxCTS", "gbDisplayData", "ckDbA", "ckDbB", "ckDbC",
           "ckDbD", "ckDbE", "ckDbF", "ckDbxA", "ckDbxB", "ckDbxC", "ckDbxD", "ckDbxE", "ckDbxF", "pnETA"},
          R::Hint);

    b.Run("ListHint", 1, F1, {"cklChart", "cklDataCopy"}, R::Hint);

    // Captions of labels, check boxes, radio buttons, buttons, group boxes and tab sheets (no key 7).
    b.To("Labels", 1, F1, {"txCursor", "txCursor2"}, R::Caption);
    b.Run("Labels", 2, F1, {"TabSetup", "txAisRange", "txCpaDist", "ckAisNames", "ckRouteLeg"}, R::Caption);
    b.Run("Labels", 8, F1,
          {"ckScreenKeyb", "txLanguage", "ckHints", "ckAlarmGps", "ckAlarmWp", "ckAlarmXte", "TabChart", "txShallow",
           "txSafety", "txDeep", "ckShowLane", "txResolution"},
          R::Caption);
    // One word for the chart's text size and for the track dialog's box that shows the tracks' names.
    b.To("Labels", 19, "TrackDlg", {"ckShowName"}, R::Caption);
    b.Run("Labels", 20, F1,
          {"txDptUnit", "TabBoat", "txBoatOff", "txBoatSens", "gbBoatVector", "gbBoatConv", "ckTrack2Route",
           "txBoatConv", "txLane", "txWpRadius", "txBoatMag", "tx3DPal", "tx3DFrom", "tx3DTo", "gb3DCont", "ck3DCont"},
          R::Caption);
    // Key 35 is also the last of the run above, where it captions ck3DCont. The two controls are
    // on different forms and need the same word.
    b.To("Labels", 35, "TrackDlg", {"txShow"}, R::Caption);
    b.Run("Labels", 36, F1,
          {"tx3DCont", "ck3DRelief", "gb3DTide", "tx3DPrediction", "tx3DTideCorr", "gb3DDot"}, R::Caption);
    b.To("Labels", 42, F1, {"tx3Ddata", "TabData"}, R::Caption);
    // Twelve names from 43 end at 54; key 55 follows in its own call because it captions two
    // boxes.
    b.Run("Labels", 43, F1,
          {"gbDataBase", "btnFiles", "ckDataPass", "gbDataSelection", "btnDataInfo", "btnDataExecute", "TabLog",
           "ckLogActive", "txLogInterval", "boxLogData", "btnLogLog", "gbLogFile"},
          R::Caption);
    b.To("Labels", 55, F1, {"ckHide", "ckHide2"}, R::Caption);
    b.Run("Labels", 56, F1,
          {"rgDataData", "ck3DMark", "ckAlarmSafety", "btnAisLog", "ckAlarmWarning", "rbVectorMin", "rbVectorNm",
           "gbHistory", "btnLogRoute", "btn3DCheck", "btnReplay", "btnAisDb", "btnScreenshots", "btnFilesAllDel",
           "btnFilesSelDel", "txTrackTime", "ckAisTracks", "gbCpa", "txCpaTime", "ckCpaShow", "ckAisWarnings",
           "ckAisMsgs", "ckAisLog", "ckAltNight"},
          R::Caption);

    // Items of four combo boxes.
    b.Items("ComboList", 1, 5, F1, "Daylight", 0);
    b.Items("ComboList", 6, 4, F1, "DispMode", 0);
    b.Items("ComboList", 10, 3, F1, "cmb3Ddata", 0);
    b.Items("ComboList", 13, 3, F1, "cmbSetup", 0);
    // cmbSetup is filled from two ranges: keys 13 to 15 give items 0 to 2, and keys 18 and 19 go
    // on with items 3 and 4. Keys 16 and 17 are not mapped, so the two calls cannot be merged.
    b.Items("ComboList", 18, 2, F1, "cmbSetup", 3);

    // The target dialog, and two buttons of the text edit dialog.
    b.Run("ArpaDlg", 1, "ArpaDlg", {"rbArpaTrack1", "rbArpaTrack2", "rbArpaTrack3", "Save", "Delete", "btnOK", "ckCpa",
                                    "edArpaId"},
          R::Hint);
    b.FormCaption("ArpaDlg", 9, "ArpaDlg");
    b.To("ArpaDlg", 10, "ArpaDlg", {"ckCpa"}, R::Caption);
    b.To("ArpaDlg", 11, "ArpaDlg", {"Save"}, R::Caption);
    // Keys 11 and 13 serve two forms: OKBtn of the text edit dialog shares its word with Save, and
    // CancelBtn shares its word with btnOK.
    b.To("ArpaDlg", 11, "DlgFileEdit", {"OKBtn"}, R::Caption);
    b.To("ArpaDlg", 12, "ArpaDlg", {"Delete"}, R::Caption);
    b.To("ArpaDlg", 13, "ArpaDlg", {"btnOK"}, R::Caption);
    b.To("ArpaDlg", 13, "DlgFileEdit", {"CancelBtn"}, R::Caption);

    b.FormCaption("ListDlg", 1, "DbObj");
    b.To("ListDlg", 2, "DbObj", {"Retour"}, R::Caption);

    // The exit dialog.
    b.Run("OffDlg", 1, "OffDlg", {"ExitBtn", "MiniBtn", "OffBtn"}, R::Hint);
    // The third name takes key 6, which the next call also gives to btnCancel of SarDlg, so a
    // change to that text shows in both dialogs.
    b.Run("OffDlg", 4, "OffDlg", {"ExitBtn", "MiniBtn", "CancelBtn"}, R::Caption);
    b.To("OffDlg", 6, "SarDlg", {"btnCancel"}, R::Caption);
    b.To("OffDlg", 7, "OffDlg", {"OffBtn"}, R::Caption);

    b.FormCaption("PosDlg", 1, "PositionDlg");

    b.Run("QueryDlg", 1, "QueryDlg", {"Text", "ObjInfo"}, R::Hint);
    b.To("QueryDlg", 3, "QueryDlg", {"QueryBtn"}, R::Caption);
    b.To("QueryDlg", 4, "QueryDlg", {"QueryBtn"}, R::Hint);
    b.To("QueryDlg", 5, "QueryDlg", {"FileBtn"}, R::Caption);
    b.Run("QueryDlg", 6, "QueryDlg", {"FileBtn", "WpBtn"}, R::Hint);
    b.Run("QueryDlg", 8, "QueryDlg", {"ckAnchor", "ckAisLog"}, R::Caption);

    b.FormCaption("SensorDlg", 1, "SetupSensor");
    b.Run("SensorDlg", 2, "SetupSensor", {"gbShip", "txLength", "txBeam", "txDraught", "gbGPS"}, R::Caption);
    b.To("SensorDlg", 7, "SetupSensor", {"txBow1", "txBow2", "txBow3", "txBow4"}, R::Caption);
    b.To("SensorDlg", 8, "SetupSensor", {"txStbd", "txStbd2"}, R::Caption);
    b.Run("SensorDlg", 9, "SetupSensor", {"gbTrans", "txDeep", "ckGyro"}, R::Caption);
    b.To("SensorDlg", 12, "SetupSensor", {"txHeight", "txHeight2"}, R::Caption);
    b.Run("SensorDlg", 13, "SetupSensor", {"gbRadarAnt", "gbConning", "ckTrueRadar"}, R::Caption);

    b.FormCaption("PortDlg", 1, "SetupPort");
    b.Run("PortDlg", 2, "SetupPort", {"txUse", "txTransmit", "ckAutoRTE"}, R::Caption);
    // ckAutoRTE has its caption from key 4, the last of the run above, and its hint from 5. Keys 6
    // and 7 are not mapped.
    b.To("PortDlg", 5, "SetupPort", {"ckAutoRTE"}, R::Hint);
    b.To("PortDlg", 8, "SetupPort", {"cmbPort"}, R::Hint);
    b.To("PortDlg", 9, "SetupPort", {"ckSave"}, R::Caption);

    b.FormCaption("SimDlg", 1, "SimDlg");
    b.Run("SimDlg", 2, "SimDlg", {"txTop", "txCourse", "txSpeed", "txAge", "CancelBtn"}, R::Caption);

    // The symbol dialog; several keys also reach the like-named control of the track dialog.
    b.To("SymbolDlg", 1, "SymbDlg", {"gbSelection"}, R::Hint);
    b.To("SymbolDlg", 1, "TrackDlg", {"gbSelection"}, R::Hint);
    b.To("SymbolDlg", 2, "TrackDlg", {"cklSelTrkColor"}, R::Hint);
    b.Run("SymbolDlg", 3, "SymbDlg", {"btnEditSymb", "btnEditLine", "btnSelect", "cklSelObjColor"}, R::Hint);
    b.FormCaption("SymbolDlg", 7, "SymbDlg");
    // Each pair goes to the control of that name on both forms, so four pairs give eight rows. A
    // name added here has to exist on SymbDlg and on TrackDlg.
    for (const auto& [key, control] : std::initializer_list<std::pair<int, const char*>>{
             {8, "gbSelection"}, {9, "txFrom"}, {10, "txTo"}, {11, "txAfter"}}) {
        b.To("SymbolDlg", key, "SymbDlg", {control}, R::Caption);
        b.To("SymbolDlg", key, "TrackDlg", {control}, R::Caption);
    }
    b.Run("SymbolDlg", 12, "SymbDlg", {"btnEditSymb", "btnEditLine"}, R::Caption);
    for (const auto& [key, control] : std::initializer_list<std::pair<int, const char*>>{{14, "btnShow"}, {15, "btnHide"}}) {
        b.To("SymbolDlg", key, "SymbDlg", {control}, R::Caption);
        b.To("SymbolDlg", key, "TrackDlg", {control}, R::Caption);
    }
    b.Run("SymbolDlg", 16, "SymbDlg", {"txSounding", "ckSymbols", "ckLines"}, R::Caption);
    // btnShow and btnHide get hints 20 and 21 on SymbDlg only. Their namesakes on TrackDlg share
    // the captions above but have hints of their own, keys 22 and 23 of section TrackDlg.
    b.Run("SymbolDlg", 19, "SymbDlg", {"btnPrint", "btnShow", "btnHide", "SoundingPanel", "udSounding"}, R::Hint);
    b.To("SymbolDlg", 24, "SymbDlg", {"ckShowDate"}, R::Caption);
    b.To("SymbolDlg", 25, "SymbDlg", {"ckShowDate"}, R::Hint);

    b.Run("TrackDlg", 1, "TrackDlg",
          {"gbKeel", "gbArpa", "ckShowFlag", "ckShowDate", "btnDel", "btnCut", "gbSingle", "ckLostArpa", "btnSimTarget"},
          R::Hint);
    b.FormCaption("TrackDlg", 10, "TrackDlg");
    // Eleven captions, keys 11 to 21. Several of these controls already have a hint from the run
    // that starts at 1: gbKeel ends up with hint 1 and caption 11.
    b.Run("TrackDlg", 11, "TrackDlg",
          {"gbKeel", "btnSave", "btnDelete", "gbArpa", "ckLostArpa", "btnSaveArpa", "btnSimTarget", "gbTrack",
           "ckShowFlag", "ckShowDate", "gbSingle"},
          R::Caption);
    b.Run("TrackDlg", 22, "TrackDlg", {"btnShow", "btnHide"}, R::Hint);

    b.Run("TideDlg", 1, "TideWin",
          {"m_lblVerticalScale", "m_lblMaxTide", "m_lblMinTide", "m_lblTime", "m_lblTide", "m_lblDate", "m_btnClose"},
          R::Caption);
    // The same text as on m_btnClose, the seventh name of the run above.
    b.To("TideDlg", 7, "WpDlg", {"btnHide"}, R::Caption);

    b.To("SarDlg", 1, "SarDlg", {"rgType"}, R::Caption);
    // Key 1 is the caption of the group and keys 2 to 4 are its items 0 to 2, so the rows of
    // rgType differ in role as well as in key.
    b.Items("SarDlg", 2, 3, "SarDlg", "rgType", 0);
    b.To("SarDlg", 5, "SarDlg", {"rgStart"}, R::Caption);
    b.Items("SarDlg", 6, 2, "SarDlg", "rgStart", 0);
    b.Run("SarDlg", 8, "SarDlg", {"txCourse", "txDistance", "txIterations", "txWidth", "btnRoute", "btnLine"},
          R::Caption);

    b.To("WpDlg", 2, "WpDlg", {"rgTemp"}, R::Caption);
    b.Items("WpDlg", 3, 2, "WpDlg", "rgTemp", 0);
    b.Run("WpDlg", 5, "WpDlg", {"gbCalculator", "gbDefault"}, R::Caption);
    b.Run("WpDlg", 8, "WpDlg", {"txLane", "txTurn", "txZone"}, R::Caption);
    // Key 11 gives heading 4 and key 18 heading 11; headings 0 to 3 get no text from this table.
    for (int key = 11; key <= 18; ++key) b.To("WpDlg", key, "WpDlg", {"Grid"}, R::Heading, key - 7);

    b.To("ReplayDlg", 1, "ReplayDlg", {"btnStart"}, R::Caption);
    b.To("ReplayDlg", 2, "ReplayDlg", {"btnStart"}, R::Hint);
    // AisDbDlg has no section of its own: it takes this hint and, from key 8 below, its title out
    // of ReplayDlg.
    b.To("ReplayDlg", 2, "AisDbDlg", {"btnShow"}, R::Hint);
    b.Run("ReplayDlg", 3, "ReplayDlg", {"tbSpd", "ckDR", "btnSpd"}, R::Hint);
    b.FormCaption("ReplayDlg", 6, "ReplayDlg");
    b.To("ReplayDlg", 7, "ReplayDlg", {"ckDR"}, R::Caption);
    b.FormCaption("ReplayDlg", 8, "AisDbDlg");

    b.Items("WeatherDlg", 1, 6, "WeatherDlg", "cklItem", 0);
    b.Run("WeatherDlg", 7, "WeatherDlg", {"cklItem", "pnFrom", "pnTo"}, R::Hint);
    b.To("WeatherDlg", 10, "WeatherDlg", {"tbShow", "dtShowDay", "edShowHour", "udShowHour"}, R::Hint);
    b.To("WeatherDlg", 11, "WeatherDlg", {"btnChart"}, R::Caption);
    b.To("WeatherDlg", 12, "WeatherDlg", {"btnChart"}, R::Hint);
    b.To("WeatherDlg", 13, "WeatherDlg", {"btnNow"}, R::Caption);
    b.To("WeatherDlg", 14, "WeatherDlg", {"btnUpdate"}, R::Caption);
    b.Run("WeatherDlg", 15, "WeatherDlg", {"btnUpdate", "btnHelp"}, R::Hint);
    // These keys lie in the dialog's section yet fill slots 34 to 36 of NoticeTexts, which the
    // Notice and AuxText calls below have to leave free.
    b.Notice("WeatherDlg", 17, 34);
    b.Notice("WeatherDlg", 18, 35);
    b.Notice("WeatherDlg", 19, 36);
    b.To("WeatherDlg", 20, "WeatherDlg", {"txSelUpd"}, R::Caption);
    b.Run("WeatherDlg", 21, "WeatherDlg", {"btnGetStatus", "btnGetUpdate", "rbMax", "rbMin"}, R::Hint);
    b.To("WeatherDlg", 25, "WeatherDlg", {"txDays"}, R::Caption);
    b.To("WeatherDlg", 26, "WeatherDlg", {"csDays"}, R::Hint);

    b.Items("DataList", 1, 5, F1, "cklDataCopy", 0);

    // Colour words.
    const char* const kObjectColourLists[][2] = {{"SymbDlg", "cklSelObjColor"}, {"TrackDlg", "cklSelTrkColor"}};
    // In both lists key 1 is item 0 and key 6 is item 5.
    for (int key = 1; key <= 6; ++key)
        for (const auto& list : kObjectColourLists) b.To("ColorList", key, list[0], {list[1]}, R::Item, key - 1);
    // These two boxes keep the colours in orders of their own, so each row names its item. Items 0
    // to 3 of cmb3DPal come from keys 8, 2, 10 and 11; items 0 to 5 of cmb3DCont come from keys 6,
    // 8, 7, 2, 3 and 9.
    b.To("ColorList", 2, F1, {"cmb3DPal"}, R::Item, 1);
    b.To("ColorList", 2, F1, {"cmb3DCont"}, R::Item, 3);
    b.To("ColorList", 3, F1, {"cmb3DCont"}, R::Item, 4);
    b.To("ColorList", 6, F1, {"cmb3DCont"}, R::Item, 0);
    b.To("ColorList", 7, F1, {"cmb3DCont"}, R::Item, 2);
    b.To("ColorList", 8, F1, {"cmb3DPal"}, R::Item, 0);
    b.To("ColorList", 8, F1, {"cmb3DCont"}, R::Item, 1);
    b.To("ColorList", 9, F1, {"cmb3DCont"}, R::Item, 5);
    b.To("ColorList", 10, F1, {"cmb3DPal"}, R::Item, 2);
    b.To("ColorList", 11, F1, {"cmb3DPal"}, R::Item, 3);

    b.Items("ChartList", 1, 16, F1, "cklChart", 0);

    // Only the three items come from here; the caption of rgDataData is key 56 of Labels. Keys 4
    // and 5 are not mapped.
    b.Items("ToolDlg", 1, 3, F1, "rgDataData", 0);
    b.Run("ToolDlg", 6, F1, {"rbDataAll", "rbDataShown", "ckDataArea"}, R::Caption);

    // Slots count from 0 and keys from 1, so keys 1 to 16 fill slots 0 to 15. Keys 17 and 18 have
    // no row, and slots 16 and 17 get no text.
    for (int key = 1; key <= 16; ++key) b.Notice("Notice", key, key - 1);
    b.Notice("Notice", 19, 18);
    b.Notice("Notice", 20, 19);
    b.Notice("Notice", 21, 32);

    // Keys 1 to 3 fill slots 20 to 22. Key 4 is left out, and slot 23 with it.
    for (int key = 1; key <= 3; ++key) b.Notice("AuxText", key, key + 19);
    // The same offset as above: key 5 gives slot 24 and key 12 slot 31. Slot 32 already belongs to
    // key 21 of Notice, which is why key 13 goes to 33.
    for (int key = 5; key <= 12; ++key) b.Notice("AuxText", key, key + 19);
    b.Notice("AuxText", 13, 33);
    b.Notice("AuxText", 15, 38);
    b.Notice("AuxText", 16, 39);

    b.To("F1Text", 1, F1, {"gbF1"}, R::Caption);
    // Keys 2 to 28 run on without a gap, but the items do not: the four calls fill 11 to 22, 24 to
    // 27, 29 to 38 and 40. The items passed over are in kF1Empty, so moving a range means changing
    // that list too.
    b.Items("F1Text", 2, 12, F1, "F1Text", 11);
    b.Items("F1Text", 14, 4, F1, "F1Text", 24);
    b.Items("F1Text", 18, 10, F1, "F1Text", 29);
    b.Items("F1Text", 28, 1, F1, "F1Text", 40);
    // rows is a member of b and not a local variable itself, so without std::move the return would
    // copy the whole vector.
    return std::move(b.rows);
}

// Holds each section that Build uses, once. The names are written out separately in both places,
// so a section added to Build has to be added here by hand.
const char* const kSections[] = {"BtnHint",  "EditHint",  "CheckHint", "PanelHint", "ListHint",  "Labels",
                                 "ComboList", "ArpaDlg",  "ListDlg",   "OffDlg",    "PosDlg",    "QueryDlg",
                                 "SensorDlg", "PortDlg",  "SimDlg",    "SymbolDlg", "TrackDlg",  "TideDlg",
                                 "SarDlg",    "WpDlg",    "ReplayDlg", "WeatherDlg", "DataList", "ColorList",
                                 "ChartList", "ToolDlg",  "Notice",    "AuxText",   "F1Text"};

// Items 0 to 9 of the F1 list, which have no F1Text row, each with the name of a button. The digit
// is one ahead of the index until item 9, which has "0".
const TF1BuiltItem kF1Built[] = {{0, "1", "Show2DBtn"}, {1, "2", "WeatherBtn"}, {2, "3", "RadarBtn"},
                                 {3, "4", "QueryBtn"},  {4, "5", "BearingBtn"}, {5, "6", "Arpa1Btn"},
                                 {6, "7", "AisBtn"},    {7, "8", "RouteBtn"},   {8, "9", "TrackBtn"},
                                 {9, "0", "SymbolBtn"}};
// Together with kF1Built and the F1Text rows these cover items 0 to 40, each once. Item 10 lies
// between the built items and the first translated one.
const int kF1Empty[] = {10, 23, 28, 39};

}  // namespace

std::span<const TLngTarget> LanguageMap()
{
    // Built at the first call and kept until the program ends, so the returned span stays valid
    // and later calls do not build it again.
    static const std::vector<TLngTarget> map = Build();
    return map;
}

std::span<const char* const> LanguageSections() { return kSections; }
std::span<const TF1BuiltItem> F1BuiltItems() { return kF1Built; }
std::span<const int> F1EmptyItems() { return kF1Empty; }
