// Snapshots: the wait for a picture the device sends after a GetScreen answer.
#pragma once
#include "orva/video.h"

namespace orva::session {

// Takes the oldest picture of the session's picture queue, waiting for one up to the reply
// time-out (in the command polls' steps) while the library runs. False when none came.
bool take_picture(orvavideo *v, orva_av_data *frame);

}  // namespace orva::session
