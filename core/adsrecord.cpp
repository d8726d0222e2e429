/*
 * Defines the one adsRecord object that the whole program shares.
 */
#include "core/adsrecord.h"

AdsRecord adsRecord;
