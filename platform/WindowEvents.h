#pragma once

// Hands out the window events that the connection to the X server has already read but
// the event loop has not seen. The framework hands events out only when the
// connection's socket turns readable, yet every question it asks the server (where the
// mouse is, whether a window is minimised) reads whatever events have arrived into the
// X library's queue; those then wait for the next thing the server sends, which for an
// idle window may be never (a close request, a key press that sounds only once the key
// is let go). Called from the message thread's timer; costs no system call while none waits.
void handOutWindowEventsAlreadyRead();

// The event loop's file descriptor of the connection to the X server, or -1 while the
// program has no window.
int windowSystemConnection();
