// The answers to what the features ask of each other (core/hub/featureasks.h): each ask
// opens its feature's window. The entry point installs them once; tests that follow an ask
// across features install them too.
#pragma once

// GUI thread; a second call changes nothing.
void answerFeatureAsks();
