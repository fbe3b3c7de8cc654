// Every public header of the core library, for applications that want it all.
//
// Threads. Separate components in separate threads are safe: each component keeps its state
// to itself, the big-integer unit's temporaries, prepared divisor and scratch belong to each
// thread (bigint/QZGtMath.h), the random source may be called from any thread, and the
// read-only tables (S-boxes, digest constants, the object identifiers) are shared safely.
// Not safe without the caller's own lock:
//  - one component (or one TGiantInt, stream or string list) used from two threads at once,
//    including a component that another thread's component refers to (a prime generator, a
//    digest or a certificate helper assigned to a property);
//  - the process-wide settings, which are start-up work: the class and identifier registries
//    (written by the library's start-up, read afterwards), SetResString (a translation of the
//    message table), SetOIDWebPagePattern, SetShellOpener and SetProcessMessagesHook, while
//    other threads use what they set.
#pragma once

#include "asymmetric/QZAsymCrypto.h"
#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSACore.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "bigint/QZGtMath.h"
#include "coding/QZBase64.h"
#include "coding/QZCoding.h"
#include "coding/QZUtils.h"
#include "coding/QZUtilsPEM.h"
#include "coding/QZUtilsText.h"
#include "containers/QZEncryptedPEM.h"
#include "containers/QZPBE.h"
#include "containers/QZPKCS12.h"
#include "containers/QZPKCS12KDF.h"
#include "containers/QZPKCS8.h"
#include "core/QZAbout.h"
#include "core/QZComponent.h"
#include "core/QZOID.h"
#include "core/QZOIDNames.h"
#include "core/QZResStr.h"
#include "der/QZDER.h"
#include "der/QZDERCursor.h"
#include "der/QZDERText.h"
#include "digest/QZDigest.h"
#include "digest/QZDigestContext.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "digest/QZHMAC.h"
#include "framework/Application.h"
#include "framework/Classes.h"
#include "framework/Persistence.h"
#include "framework/Random.h"
#include "framework/SecureMem.h"
#include "framework/Streams.h"
#include "framework/Strings.h"
#include "framework/SysUtils.h"
#include "framework/Views.h"
#include "random/QZKeyPrimes.h"
#include "random/QZPrimes.h"
#include "random/QZRndGen.h"
#include "symmetric/QZBlockCipher.h"
#include "symmetric/QZCryptoAES.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"
#include "symmetric/QZCryptoRC4.h"
#include "symmetric/QZCryptoRC5.h"
#include "symmetric/QZCryptoSAFER.h"
#include "symmetric/QZCryptoSKIPJACK.h"
#include "symmetric/QZCryptography.h"
#include "symmetric/QZPadding.h"
#include "symmetric/QZSymmCrypto.h"
#include "x509/QZX509.h"
