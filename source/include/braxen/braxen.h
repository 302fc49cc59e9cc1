// All of braxenu in one include: the description classes, the status codes and the raise
// helper, the casts, UTF-8 text, versions, the text utilities and the device GUID mapping.
// The formatting library's headers (braxen/format/...) stay apart, since it is a library of
// its own.
//
// It also names the library's versioned namespace once: braxen::tGenericStatusDescription is
// nBRAXEN100::tGenericStatusDescription.
#pragma once

#include "braxen/braxenExport.h"
#include "braxen/descriptionCast.h"
#include "braxen/iVariantData.h"
#include "braxen/integerFormatting.h"
#include "braxen/keelDevGuidUtils.h"
#include "braxen/raise.h"
#include "braxen/statusCodes.h"
#include "braxen/stringUtilities.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxen/tVariantAttributeData.h"
#include "braxen/tokenizer.h"
#include "braxen/utf8.h"
#include "braxen/versions.h"

namespace braxen = nBRAXEN100;
