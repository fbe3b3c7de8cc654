#include "framework/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/Random.h"
#include "framework/SecureMem.h"

namespace qz {

// ---- TStream ----

int64_t TStream::GetSize() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream cannot change its size"); }

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    const int64_t n = Read(p, Count);
    if (n <= 0) throw EReadError("Stream read error");
    p += n;
    Count -= n;
  }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  const auto* p = static_cast<const uint8_t*>(Buffer);
  while (Count > 0) {
    const int64_t n = Write(p, Count);
    if (n <= 0) throw EWriteError("Stream write error");
    p += n;
    Count -= n;
  }
}

std::string TStream::ReadRest(bool Secret) {
  if (Secret) return ReadRestWiped();
  std::string out;
  char buf[1 << 15];
  for (;;) {
    const int64_t n = Read(buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Straight into the result, and where it must grow, the old buffer is wiped before it is
// released: no piece of the content is left in freed memory.
std::string TStream::ReadRestWiped() {
  std::string out;
  int64_t size = 0;
  try {
    size = GetSize() - GetPosition();
  } catch (const EStreamError&) {
    size = 0;  // a pipe: grown as it comes
  }
  out.resize(static_cast<size_t>(size > 0 ? size + 1 : 4096));
  size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      std::string bigger(out.size() * 2, '\0');
      std::memcpy(bigger.data(), out.data(), used);
      SecureWipe(out);
      out.swap(bigger);
    }
    const int64_t n = Read(out.data() + used, static_cast<int64_t>(out.size() - used));
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  SecureWipe(out.data() + used, out.size() - used);
  out.resize(used);
  return out;
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.GetSize();
  }
  int64_t copied = 0;
  char buf[1 << 15];
  while (copied < Count) {
    const int64_t want =
        Count - copied < static_cast<int64_t>(sizeof buf) ? Count - copied : static_cast<int64_t>(sizeof buf);
    Source.ReadBuffer(buf, want);
    WriteBuffer(buf, want);
    copied += want;
  }
  return copied;
}

// ---- TMemoryStream ----

TMemoryStream::~TMemoryStream() { std::free(data_); }

void TMemoryStream::Reserve(int64_t capacity) {
  if (capacity <= capacity_) return;
  int64_t grown = capacity_ ? capacity_ : 256;
  while (grown < capacity) grown = grown < (int64_t{1} << 40) ? grown * 2 : capacity;
  void* p = std::realloc(data_, static_cast<size_t>(grown));
  if (!p) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(p);
  capacity_ = grown;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || pos_ >= size_) return 0;
  const int64_t n = Count < size_ - pos_ ? Count : size_ - pos_;
  std::memcpy(Buffer, data_ + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t end = pos_ + Count;
  if (end > size_) {
    Reserve(end);
    // A gap left by seeking past the end reads as zeros.
    if (pos_ > size_) std::memset(data_ + size_, 0, static_cast<size_t>(pos_ - size_));
    size_ = end;
  }
  std::memmove(data_ + pos_, Buffer, static_cast<size_t>(Count));
  pos_ = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? pos_ : size_;
  const int64_t to = base + Offset;
  if (to < 0) throw EStreamError("Invalid stream position");
  pos_ = to;
  return pos_;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  Reserve(NewSize);
  size_ = NewSize;
  if (pos_ > size_) pos_ = size_;
}

void TMemoryStream::Clear() {
  size_ = 0;
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& Source) {
  Source.SetPosition(0);
  const int64_t n = Source.GetSize();
  SetSize(n);
  pos_ = 0;
  if (n) Source.ReadBuffer(data_, n);
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& Dest) const {
  if (size_) Dest.WriteBuffer(data_, size_);
}

void TMemoryStream::SaveToFile(const std::string& FileName, TFileRights Rights) const {
  TAtomicFileStream f(FileName, Rights);
  SaveToStream(f);
  f.Commit();
}

// ---- TFileStream ----

namespace {

// The transfers of an open descriptor, for both file streams: a signal's interruption is
// retried, every other failure raises with the file's name and the system's reason.
int64_t ReadFd(int fd, void* Buffer, int64_t Count, const std::string& name) {
  for (;;) {
    const ssize_t n = ::read(fd, Buffer, static_cast<size_t>(Count));
    if (n >= 0) return n;
    if (errno != EINTR) throw EReadError("Cannot read file \"" + name + "\". " + std::strerror(errno));
  }
}

int64_t WriteFd(int fd, const void* Buffer, int64_t Count, const std::string& name) {
  for (;;) {
    const ssize_t n = ::write(fd, Buffer, static_cast<size_t>(Count));
    if (n >= 0) return n;
    if (errno != EINTR) throw EWriteError("Cannot write file \"" + name + "\". " + std::strerror(errno));
  }
}

int64_t SeekFd(int fd, int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = fd < 0 ? -1 : ::lseek(fd, static_cast<off_t>(Offset), whence);
  if (r < 0) throw EStreamError("Invalid stream position");
  return r;
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, uint32_t Mode, uint32_t Rights) : name_(FileName) {
  if (Mode == fmCreate) {
    fd_ = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(Rights));
    if (fd_ < 0) throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
    return;
  }
  const int flags = (Mode & 3) == fmOpenWrite ? O_WRONLY : (Mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  fd_ = ::open(FileName.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError("Cannot open file \"" + FileName + "\". Is a directory");
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) { return ReadFd(fd_, Buffer, Count, name_); }

int64_t TFileStream::Write(const void* Buffer, int64_t Count) { return WriteFd(fd_, Buffer, Count, name_); }

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) { return SeekFd(fd_, Offset, Origin); }

void TFileStream::SetSize(int64_t NewSize) {
  if (::ftruncate(fd_, static_cast<off_t>(NewSize)) != 0) throw EWriteError("Cannot set the size of \"" + name_ + "\"");
  if (GetPosition() > NewSize) SetPosition(NewSize);
}

std::string LoadFileToString(const std::string& FileName, bool Secret) {
  TFileStream f(FileName, fmOpenRead);
  return f.ReadRest(Secret);
}

void SaveStringToFile(const std::string& FileName, const std::string& Data, bool Secret) {
  TAtomicFileStream f(FileName, Secret);
  f.WriteString(Data);
  f.Commit();
}

// ---- TAtomicFileStream ----

namespace {

std::string Reason(int err) { return std::strerror(err); }

[[noreturn]] void CannotCreate(const std::string& name, int err) {
  throw EFCreateError("Cannot create file \"" + name + "\". " + Reason(err));
}

[[noreturn]] void CannotWrite(const std::string& name, int err) {
  throw EWriteError("Cannot write file \"" + name + "\". " + Reason(err));
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What fsync of a device or a pipe says when there is nothing to make durable.
bool NothingToSync(int err) { return err == EINVAL || err == EROFS || err == ENOTSUP; }

}  // namespace

namespace {

// The process's umask, read without changing it: umask() can only be read by setting it, which
// would race with another thread creating a file. Linux states it in /proc (since 4.7); without
// that the usual 022 is assumed.
unsigned CurrentUmask() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 022;
  char buf[4096];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 022;
  buf[n] = '\0';
  const char* at = std::strstr(buf, "\nUmask:");
  return at ? static_cast<unsigned>(std::strtoul(at + 8, nullptr, 8)) & 0777 : 022;
}

}  // namespace

TAtomicFileStream::TAtomicFileStream(const std::string& FileName, TFileRights Rights)
    : name_(FileName), target_(FileName) {
  if (FileName.empty()) CannotCreate(FileName, ENOENT);
  struct stat st;
  if (::lstat(FileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replacing the link itself would leave the file it names unchanged and the link gone.
    if (char* real = ::realpath(FileName.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) CannotCreate(name_, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    direct_ = true;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) CannotCreate(name_, errno);
    return;
  }
  // A file the caller may not write is not replaced behind its back, as truncating it would fail.
  if (exists && ::access(target_.c_str(), W_OK) != 0) CannotCreate(name_, errno);

  const std::string dir = DirectoryOf(target_);
  std::string base = target_.substr(target_.rfind('/') == std::string::npos ? 0 : target_.rfind('/') + 1);
  if (base.size() > 200) base.resize(200);  // room for the suffix within NAME_MAX
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 10; ++i) suffix += kLetters[RandomBelow(sizeof kLetters - 1)];
    temp_ = (dir == "/" ? "" : dir) + "/." + base + "." + suffix + ".tmp";
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
      const int err = errno;
      temp_.clear();
      CannotCreate(name_, err);
    }
  }
  // The replacement keeps the old file's owner where the caller may give it (a program run by
  // the superuser on a user's file); otherwise it is the caller's, as a new file would be.
  if (exists) {
    const int kept = ::fchown(fd_, st.st_uid, st.st_gid);
    (void)kept;  // not permitted for an ordinary caller on another's file: the file is then its own
  }
  mode_ = Rights == TFileRights::Private        ? 0600
          : exists                              ? (st.st_mode & 07777)
          : Rights == TFileRights::PrivateIfNew ? 0600
                                                : (0666 & ~CurrentUmask());
}

TAtomicFileStream::~TAtomicFileStream() { Discard(); }

void TAtomicFileStream::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

int64_t TAtomicFileStream::Read(void* Buffer, int64_t Count) {
  if (fd_ < 0) throw EReadError("Cannot read file \"" + name_ + "\". It is closed");
  return ReadFd(fd_, Buffer, Count, name_);
}

int64_t TAtomicFileStream::Write(const void* Buffer, int64_t Count) {
  if (fd_ < 0) throw EWriteError("Cannot write file \"" + name_ + "\". It is closed");
  return WriteFd(fd_, Buffer, Count, name_);
}

int64_t TAtomicFileStream::Seek(int64_t Offset, TSeekOrigin Origin) { return SeekFd(fd_, Offset, Origin); }

void TAtomicFileStream::SetSize(int64_t NewSize) {
  if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(NewSize)) != 0) CannotWrite(name_, fd_ < 0 ? EBADF : errno);
  if (GetPosition() > NewSize) SetPosition(NewSize);
}

void TAtomicFileStream::Commit() {
  if (fd_ < 0) CannotWrite(name_, EBADF);
  // The data reaches the disk before the name points at it, so a crash leaves one file or the other.
  if (::fsync(fd_) != 0 && !(direct_ && NothingToSync(errno))) CannotWrite(name_, errno);
  if (!direct_ && ::fchmod(fd_, mode_) != 0) CannotWrite(name_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) CannotWrite(name_, errno);
  if (direct_) return;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) CannotWrite(name_, errno);
  temp_.clear();
  // The rename itself is durable only once the directory is.
  const int dir = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  const int synced = ::fsync(dir) == 0 || NothingToSync(errno) ? 0 : errno;
  ::close(dir);
  if (synced) CannotWrite(name_, synced);
}

}  // namespace qz
