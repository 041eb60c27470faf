// The key codes of the PC keyboard that the program knows by name.
#pragma once

#include "host/host.h"

namespace morva {

constexpr key_code key_null = 0;
constexpr key_code key_backspace = 8;
constexpr key_code key_tab = 9;
constexpr key_code key_enter = 13;
constexpr key_code key_esc = 27;
constexpr key_code key_ctrl_backspace = 127;

constexpr key_code key_shift_tab = -15;
constexpr key_code key_alt_r = -19;
constexpr key_code key_alt_t = -20;
constexpr key_code key_alt_u = -22;
constexpr key_code key_alt_i = -23;
constexpr key_code key_alt_p = -25;
constexpr key_code key_alt_a = -30;
constexpr key_code key_alt_s = -31;
constexpr key_code key_alt_g = -34;
constexpr key_code key_alt_h = -35;
constexpr key_code key_alt_z = -44;
constexpr key_code key_alt_x = -45;
constexpr key_code key_alt_c = -46;
constexpr key_code key_alt_b = -48;
constexpr key_code key_alt_w = -17;
constexpr key_code key_alt_f = -33;
constexpr key_code key_alt_k = -37;
constexpr key_code key_alt_v = -47;
constexpr key_code key_alt_m = -50;
constexpr key_code key_alt_d = -32;
constexpr key_code key_alt_e = -18;
constexpr key_code key_alt_n = -49;
constexpr key_code key_alt_q = -16;
constexpr key_code key_alt_l = -38;
constexpr key_code key_alt_o = -24;
constexpr key_code key_alt_y = -21;
constexpr key_code key_alt_j = -36;

constexpr key_code key_f1 = -59;  // F1..F10 are -59..-68
constexpr key_code key_f2 = -60;
constexpr key_code key_f3 = -61;
constexpr key_code key_f4 = -62;
constexpr key_code key_f5 = -63;
constexpr key_code key_f6 = -64;
constexpr key_code key_f7 = -65;
constexpr key_code key_f8 = -66;
constexpr key_code key_f9 = -67;
constexpr key_code key_f10 = -68;
constexpr key_code key_shift_f1 = -84;  // Shift-F1..F10 are -84..-93
constexpr key_code key_shift_f3 = -86;
constexpr key_code key_shift_f4 = -87;
constexpr key_code key_shift_f5 = -88;
constexpr key_code key_shift_f6 = -89;
constexpr key_code key_shift_f7 = -90;
constexpr key_code key_shift_f8 = -91;
constexpr key_code key_shift_f9 = -92;
constexpr key_code key_shift_f10 = -93;
constexpr key_code key_ctrl_f1 = -94;  // Ctrl-F1..F10 are -94..-103
constexpr key_code key_alt_f1 = -104;  // Alt-F1..F10 are -104..-113
constexpr key_code key_f11 = -133;
constexpr key_code key_f12 = -134;

constexpr key_code key_home = -71;
constexpr key_code key_up = -72;
constexpr key_code key_pgup = -73;
constexpr key_code key_left = -75;
constexpr key_code key_right = -77;
constexpr key_code key_end = -79;
constexpr key_code key_down = -80;
constexpr key_code key_pgdn = -81;
constexpr key_code key_ins = -82;
constexpr key_code key_del = -83;

constexpr key_code key_ctrl_left = -115;
constexpr key_code key_ctrl_right = -116;
constexpr key_code key_ctrl_end = -117;
constexpr key_code key_ctrl_pgdn = -118;
constexpr key_code key_ctrl_home = -119;
constexpr key_code key_ctrl_pgup = -132;
constexpr key_code key_ctrl_up = -141;
constexpr key_code key_ctrl_down = -145;

// Shift with the keys that move: they extend a selection.
constexpr key_code key_shift_up = -201;
constexpr key_code key_shift_down = -202;
constexpr key_code key_shift_left = -203;
constexpr key_code key_shift_right = -204;
constexpr key_code key_shift_home = -205;
constexpr key_code key_shift_end = -206;
constexpr key_code key_shift_pgup = -207;
constexpr key_code key_shift_pgdn = -208;

// Text the terminal pasted (bracketed paste; its input_event carries the
// text), and a mouse report (the event carries the report). Neither is ever
// a byte.
constexpr key_code key_paste = -251;
constexpr key_code key_mouse = -252;

// A typed character that code page 437 has no glyph for (its input_event
// carries which): it can be part of a name, never a byte.
constexpr key_code key_unicode = -250;

// Alt with a letter: minus the scan code of the letter's key; 0 for a
// character that is not a letter.
key_code alt_letter_key(int c);

}  // namespace morva
