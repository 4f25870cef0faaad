/*
 * Checks which button a message box answers by default and where a box goes: to stderr without a
 * presenter, otherwise to the presenter or to a recorder that takes its place while it lives. The
 * presenter outlasts a single call, so the test that sets one also clears it.
 */
#include "platform/os/MessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, DefaultButtons)
{
    struct Case {
        unsigned style;
        int expected;
    };
    // MB_DEFBUTTON2 and 3 count positions, not meanings: with Yes, No and Cancel the second is No
    // and the third Cancel.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultButtonOf(c.style), c.expected) << std::hex << c.style;
}

TEST(MessageBox, WithoutPresenterWritesToStderrAndAnswersTheDefault)
{
    ::testing::internal::CaptureStderr();
    const int answer = ShowMessageBox("SHLINK.DLL missing \xB0", "No 2D/3D", MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDNO);
    // The icon gives the "[warning]" prefix, and the byte 0xB0 comes out as UTF-8.
    EXPECT_EQ(err, "[warning] No 2D/3D: SHLINK.DLL missing \u00B0\n");
}

TEST(MessageBox, RecorderRecordsAnswersAndRestoresThePreviousPresenter)
{
    int outerCalls = 0;
    SetMessageBoxPresenter([&](const MessageBoxRequest&) {
        ++outerCalls;
        return IDCANCEL;
    });
    {
        MessageBoxRecorder recorder;
        recorder.answers = {IDNO};
        EXPECT_EQ(ShowMessageBox("Delete?", "Route", MB_YESNO), IDNO);
        // The one prepared answer is used up, so the default button, Yes, is returned.
        EXPECT_EQ(ShowMessageBox("Again?", "Route", MB_YESNO), IDYES);
        EXPECT_EQ(ShowMessageBox("Done", "Route", MB_OK | MB_ICONINFORMATION), IDOK);
        ASSERT_EQ(recorder.boxes.size(), 3u);
        EXPECT_EQ(recorder.boxes[0].text, "Delete?");
        EXPECT_EQ(recorder.boxes[0].caption, "Route");
        EXPECT_EQ(recorder.boxes[2].style, MB_OK | MB_ICONINFORMATION);
        {
            MessageBoxRecorder inner;
            ShowMessageBox("inner", "", MB_OK);
            EXPECT_EQ(inner.boxes.size(), 1u);
        }
        ShowMessageBox("outer again", "", MB_OK);
        // Three boxes from before plus "outer again"; the inner recorder kept its own.
        EXPECT_EQ(recorder.boxes.size(), 4u);
    }
    EXPECT_EQ(outerCalls, 0);
    EXPECT_EQ(ShowMessageBox("x", "y", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(outerCalls, 1);
    // The presenter refers to the local counter, so it must go before the test returns.
    SetMessageBoxPresenter(nullptr);
}

}  // namespace
