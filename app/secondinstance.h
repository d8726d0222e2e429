#pragma once

// Asks whether to start although another instance runs; true to go on. No is the default
// answer, so that a Return meant for something else does not start a second instance on the
// same task file.
bool askForSecondInstance();
