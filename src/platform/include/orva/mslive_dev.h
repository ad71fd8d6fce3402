/* One device of an account's device list, as the session layer hands the list to the
 * connection library and the media-server pretreatment. */
#ifndef ORVA_MSLIVE_DEV_H
#define ORVA_MSLIVE_DEV_H

#include <stdint.h>

typedef struct mslive_dev {
  char device_id[49]; /* at most 48 characters and a zero */
  uint32_t is_media;  /* 1: the device streams through the media server */
  char user_name[60]; /* the credentials the device is reached with (59 characters) */
  char user_pass[60];
} mslive_dev;

#endif
