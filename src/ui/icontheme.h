// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

// The windows name their icons by the freedesktop icon naming specification. On a desktop
// whose own theme lacks one (a bare window manager has only hicolor), Adwaita, which the
// Debian package depends on, supplies it before the style's generic pictures.
namespace IconTheme {

inline constexpr const char *fallbackTheme = "Adwaita";

// Makes Adwaita the theme Qt falls back to; the desktop's own theme still comes first.
// Without one, Adwaita is the theme.
void useFallback();

} // namespace IconTheme
