// SPDX-License-Identifier: GPL-3.0-or-later
// training-exam-deliver: delivers the records a window keeps on this
// computer to their journal folder, in a process of its own that the
// window never waits for (journal/delivery_call.h gives the call).

#include "journal/delivery_call.h"

int main(int argc, char** argv) { return quiz::journal::RunDeliveryProgram(argc, argv); }
