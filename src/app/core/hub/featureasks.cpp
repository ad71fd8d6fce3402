/*
 * Created on first use and never deleted.
 */
#include "core/hub/featureasks.h"

featureAsks *featureAsks::instance() {
  static featureAsks *asks = new featureAsks;
  return asks;
}
