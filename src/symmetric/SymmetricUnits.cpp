/*
 * Gives the class objects of nine ciphers to RegisterClass in one pass and hands AES over to its
 * own unit's initializer.
 */
#include "symmetric/internal/SymmetricUnits.h"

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

namespace qz {

// Nothing in this source runs at static initialization: the classes are registered only when this
// function is called, in the order written. A cipher added to this list needs both its include
// above and its own line here.
void RegisterSymmetricUnits() {
  RegisterClass(TQZ_BFCryptography::StaticClass());
  RegisterClass(TQZ_CASTCryptography::StaticClass());
  RegisterClass(TQZ_DESCryptography::StaticClass());
  RegisterClass(TQZ_IDEACryptography::StaticClass());
  RegisterClass(TQZ_RC2Cryptography::StaticClass());
  RegisterClass(TQZ_RC4Cryptography::StaticClass());
  RegisterClass(TQZ_RC5Cryptography::StaticClass());
  RegisterClass(TQZ_SaferCryptography::StaticClass());
  RegisterClass(TQZ_SkipJackCryptography::StaticClass());
  // AES has no RegisterClass line here; what gets set up for it is decided in its unit, so change
  // it there.
  InitializeCryptoAESUnit();
}

}  // namespace qz
