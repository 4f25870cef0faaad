/*
 * Finds another program's window by its exact title and brings it to the front, over the X
 * connection Qt already holds. The search covers the children of the first screen's root window
 * and one level below them, and stops at the first match. A build without XCB gets a stub that
 * answers false.
 */
#include "core/ui/DesktopWindows.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <vector>

#ifdef MARIVO_HAVE_XCB
#include <xcb/xcb.h>

namespace {

std::vector<xcb_window_t> ChildrenOf(xcb_connection_t* c, xcb_window_t window)
{
    std::vector<xcb_window_t> children;
    // The child list lies inside the reply, so it is copied before the reply, which the caller
    // owns, is freed.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return children;
    const xcb_window_t* list = xcb_query_tree_children(tree);
    children.assign(list, list + xcb_query_tree_children_length(tree));
    std::free(tree);
    return children;
}

bool Titled(xcb_connection_t* c, xcb_window_t window, std::string_view title)
{
    // The length 256 counts four-byte units, so at most 1024 bytes of the name are compared.
    xcb_get_property_reply_t* name =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr);
    if (!name) return false;
    const std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                           static_cast<size_t>(xcb_get_property_value_length(name)));
    std::free(name);
    return text == title;
}

}  // namespace

bool RaiseTopLevelWindow(std::string_view title)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // A window manager puts each program's window into a frame of its own: one level down.
    for (const xcb_window_t top : ChildrenOf(c, root)) {
        bool found = Titled(c, top, title);
        for (const xcb_window_t inner : found ? std::vector<xcb_window_t>{} : ChildrenOf(c, top))
            found = found || Titled(c, inner, title);
        if (!found) continue;
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        // The outer window is raised even when the title was found on an inner one. XCB buffers
        // requests, so without the flush they might not leave the program.
        xcb_map_window(c, top);
        xcb_configure_window(c, top, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(c);
        return true;
    }
    return false;
}

#else

bool RaiseTopLevelWindow(std::string_view) { return false; }

#endif
