#pragma once

// Non-zero while the editor is the active application. The loop sets it to 1 when it starts;
// afterwards only the main frame's activation handler writes it. Read by the loop, the scene's
// input reading and the render window's cursor rule. Main thread only.
int& ApplicationActive();
