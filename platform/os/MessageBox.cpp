/*
 * Sends a message box to the installed presenter, or prints it to stderr and picks the default
 * button when there is none. The presenter lives in one shared slot that ShowMessageBox reads and
 * SetMessageBoxPresenter swaps. MessageBoxRecorder builds on that swap: it puts its own presenter
 * in on construction and the former one back on destruction.
 */
#include "platform/os/MessageBox.h"

#include <cstdio>

#include "platform/os/TextCodec.h"

namespace {

MessageBoxPresenter& Presenter()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static MessageBoxPresenter presenter;
    return presenter;
}

const char* IconWord(unsigned style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONSTOP: return "error";
    case MB_ICONQUESTION: return "question";
    case MB_ICONEXCLAMATION: return "warning";
    case MB_ICONINFORMATION: return "information";
    default: return "message";
    }
}

}  // namespace

int FirstButtonOf(unsigned style)
{
    switch (style & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

int DefaultButtonOf(unsigned style)
{
    // MB_YESNOCANCEL with MB_DEFBUTTON2 is 0x103, so which is 1 and the answer IDNO. Two-button
    // boxes treat anything above 0 as their second button.
    const unsigned which = (style & MB_DEFMASK) >> 8;  // 0, 1, 2
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return which >= 1 ? IDCANCEL : IDOK;
    case MB_ABORTRETRYIGNORE: return which == 0 ? IDABORT : which == 1 ? IDRETRY : IDIGNORE;
    case MB_YESNOCANCEL: return which == 0 ? IDYES : which == 1 ? IDNO : IDCANCEL;
    case MB_YESNO: return which >= 1 ? IDNO : IDYES;
    case MB_RETRYCANCEL: return which >= 1 ? IDCANCEL : IDRETRY;
    default: return IDOK;
    }
}

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style)
{
    MessageBoxRequest request{std::string(text), std::string(caption), style};
    // Copy first: a presenter may replace itself while its box is open.
    const MessageBoxPresenter presenter = Presenter();
    if (presenter) return presenter(request);
    std::fprintf(stderr, "[%s] %s: %s\n", IconWord(style), Cp1252ToUtf8(caption).c_str(), Cp1252ToUtf8(text).c_str());
    std::fflush(stderr);
    return DefaultButtonOf(style);
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    MessageBoxPresenter previous = std::move(Presenter());
    // A moved-from std::function has an unspecified state, so the slot is assigned even when the
    // new presenter is empty.
    Presenter() = std::move(presenter);
    return previous;
}

MessageBoxRecorder::MessageBoxRecorder()
{
    // The lambda holds this, so the recorder must stay in place until its destructor runs; nested
    // recorders have to end in reverse order.
    previous_ = SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
        boxes.push_back(request);
        if (answers.empty()) return FirstButtonOf(request.style);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxPresenter(std::move(previous_)); }
