/*
 * Turns a Qt key and its modifiers into a virtual-key code, by offset for runs of consecutive keys
 * and by a switch for the rest.
 */
#include "core/ui/VirtualKeys.h"

int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Both ranges are consecutive, so the offset carries over: F5 is 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::F1 + (qtKey - Qt::Key_F1);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    // The keypad's digits are keys of their own (96..105): only the row above the letters has 0..9.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return keypad ? 96 + (qtKey - Qt::Key_0) : '0' + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    // From here to Delete the keypad flag is ignored, so keypad and separate navigation keys give
    // the same code.
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    // Off the keypad, * gives 0, while + and - still have codes there.
    case Qt::Key_Asterisk: return keypad ? vk::Multiply : 0;
    case Qt::Key_Plus: return keypad ? vk::Add : 187;
    case Qt::Key_Minus: return keypad ? vk::Subtract : 189;
    default: return 0;
    }
}
