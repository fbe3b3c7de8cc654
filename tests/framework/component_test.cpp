// Ownership, names, removal notification and persistence of the component model.
#include <gtest/gtest.h>

#include <memory>

#include "framework/Persistence.h"
#include "framework/SecureMem.h"
#include "framework/Streams.h"
#include "framework/Strings.h"

namespace qz {
namespace {

// Puts a component model to the test through one sample class with a property of each kind,
// declared in a table that ties text names to getters, setters and defaults. The tests build small
// owner trees, write them with ComponentToText, read them back with TextToComponent or
// ReadComponentInto, and compare both the objects and the text. Others check naming, references
// cleared when their target dies, and that a failed load changes nothing. The rest cover string
// lists, streams, formatting and the wiping of buffers. Reading needs the classes registered by
// name first.
enum TShade { shLight, shMedium, shDark };

class TSample;

// Carries one property of every kind, plus a reference that must be cleared when its target dies.
class TSampleInner final : public TPersistent {
  // A persistent part, not a component: TSample holds it by value and publishes it as the object
  // property Inner, so it has no owner or name of its own.
  QZ_DECLARE_CLASS(TSampleInner)
 public:
  const std::string& GetNote() const { return note_; }
  void SetNote(const std::string& v) { note_ = v; }

 private:
  std::string note_;
};

class TSample final : public TComponent {
  QZ_DECLARE_CLASS(TSample)
 public:
  explicit TSample(TComponent* owner) : TComponent(owner) {}

  const std::string& GetText() const { return text_; }
  void SetText(const std::string& v) { text_ = v; }
  int32_t GetCount() const { return count_; }
  void SetCount(int32_t v) { count_ = v; }
  uint32_t GetMask() const { return mask_; }
  void SetMask(uint32_t v) { mask_ = v; }
  bool GetFlag() const { return flag_; }
  void SetFlag(bool v) { flag_ = v; }
  TShade GetShade() const { return shade_; }
  void SetShade(TShade v) { shade_ = v; }
  TStrings& GetLines() { return lines_; }
  TSampleInner& GetInner() { return inner_; }
  TSample* GetPeer() const { return peer_; }
  // The old peer is released before peer_ is overwritten, since afterwards its address is lost.
  // Registering with the new one is what brings opRemove here when the peer belongs to another
  // owner; without it peer_ would dangle. Passing nullptr only withdraws.
  void SetPeer(TSample* v) {
    if (peer_) RemoveFreeNotification(peer_);
    peer_ = v;
    if (peer_) peer_->FreeNotification(this);
  }
  // Must be in force before Text is assigned when reading (a rule Text's setter checks).
  int32_t GetLimit() const { return limit_; }
  void SetLimit(int32_t v) { limit_ = v; }
  // Counts bytes against the limit in force at that moment and throws before text_ changes. With
  // the default of 4, 'too long' (8 bytes) is refused.
  void SetTextChecked(const std::string& v) {
    if (static_cast<int32_t>(v.size()) > limit_) throw EConvertError("too long");
    text_ = v;
  }

  // Counted, not just flagged, so that a second Loaded call for the same component would show.
  int loadedCalls = 0;
  bool loadingSeenInSetter = false;
  TNotifyEvent OnSomething;

  void Loaded() override {
    TComponent::Loaded();
    ++loadedCalls;
  }
  // Siblings and registered targets both report here, so the address must be compared: only the
  // removal of the current peer clears the reference. The dying component is not dereferenced.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == peer_) peer_ = nullptr;
  }

 private:
  std::string text_;
  // Must equal the default given for Count in the property table. The writer leaves out a value
  // equal to that default, so the reader relies on a new object already holding it.
  int32_t count_ = 7;
  uint32_t mask_ = 0;
  bool flag_ = false;
  TShade shade_ = shMedium;
  TStringList lines_;
  TSampleInner inner_;
  // Not owned: the peer may die first, and Notification then sets this to null.
  TSample* peer_ = nullptr;
  int32_t limit_ = 4;
};

QZ_IMPLEMENT_CLASS(TSampleInner, TPersistent) { b.String("Note", &TSampleInner::GetNote, &TSampleInner::SetNote, ""); }

QZ_IMPLEMENT_COMPONENT(TSample, TComponent) {
  using T = TSample;
  b.String("Text", &T::GetText, &T::SetTextChecked, "");
  b.Integer("Count", &T::GetCount, &T::SetCount, 7);
  b.Cardinal("Mask", &T::GetMask, &T::SetMask, 0);
  b.Boolean("Flag", &T::GetFlag, &T::SetFlag, false);
  // The position of a name is the value it stands for, so the list must follow the order of
  // TShade: 2 is written as shDark, and 3 has no name and is refused on reading.
  b.Enumeration("Shade", &T::GetShade, &T::SetShade, {"shLight", "shMedium", "shDark"}, shMedium);
  b.Strings("Lines", &T::GetLines);
  b.Object("Inner", &T::GetInner);
  // Stored as the peer's name and resolved in the fixups at the end of a load, so the text may
  // refer to a component that comes further on.
  b.Component("Peer", &T::GetPeer, &T::SetPeer);
  b.Event("OnSomething", &T::OnSomething);
  // The negative rank moves Limit ahead of the properties declared before it. Otherwise a saved
  // text longer than 4 bytes would meet the default limit on reading and throw.
  b.Integer("Limit", &T::GetLimit, &T::SetLimit, 4).Rank = -1;
}

// The constructor of the static object registers the class before the tests run; the reader finds
// a class by the name in the text.
struct RegisterSample {
  RegisterSample() { RegisterClass(TSample::StaticClass()); }
} registerSample;

TEST(Component, OwnerDestroysOwnedAndNamesAreUniqueWithinOwner) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* a = new TSample(owner.get());
  a->SetName("A");
  auto* b = new TSample(owner.get());
  EXPECT_THROW(b->SetName("a"), EComponentError);  // names compare without case
  EXPECT_THROW(b->SetName("1x"), EComponentError);
  b->SetName("B");
  EXPECT_EQ(owner->FindComponent("b"), b);
  EXPECT_EQ(owner->ComponentCount(), 2);
  // Deleting an owned component directly must also take it off the owner's list, or the owner
  // would delete it a second time.
  delete a;
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->FindComponent("A"), nullptr);
}

TEST(Component, ReferenceIsClearedWhenTargetDiesWhateverOwnsIt) {
  // Target and referrer under different owners: only free notification reaches the referrer.
  auto ownerA = std::make_unique<TComponent>(nullptr);
  auto ownerB = std::make_unique<TComponent>(nullptr);
  auto* referrer = new TSample(ownerA.get());
  auto* target = new TSample(ownerB.get());
  referrer->SetPeer(target);
  // Destroys target along with its owner, while referrer lives on under ownerA.
  ownerB.reset();
  EXPECT_EQ(referrer->GetPeer(), nullptr);

  // Unowned target, and the referrer dying first must not leave a dangling registration.
  auto loose = std::make_unique<TSample>(nullptr);
  auto* other = new TSample(ownerA.get());
  other->SetPeer(loose.get());
  referrer->SetPeer(loose.get());
  // This must withdraw only its own registration: referrer is still registered with the same
  // target and has to be told when that dies.
  delete other;
  loose.reset();
  EXPECT_EQ(referrer->GetPeer(), nullptr);

  // Siblings hear of each other's removal even without asking.
  auto* s1 = new TSample(ownerA.get());
  auto* s2 = new TSample(ownerA.get());
  s1->SetPeer(s2);
  delete s2;
  EXPECT_EQ(s1->GetPeer(), nullptr);
}

TEST(Persistence, RoundTripKeepsEveryKindAndEveryByte) {
  auto root = std::make_unique<TComponent>(nullptr);
  root->SetName("Form1");
  auto* a = new TSample(root.get());
  a->SetName("First");
  std::string all;
  // All byte values, so quotes, line breaks, zero and bytes above 127 must survive the text form.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Raised first, since the 256 bytes that follow would fail against the default limit of 4.
  a->SetLimit(1000);
  a->SetTextChecked(all);
  a->SetCount(-42);
  a->SetMask(0xFFFFFFFFu);
  a->SetFlag(true);
  a->SetShade(shDark);
  a->GetLines().Add("it's");
  a->GetLines().Add("");
  a->GetLines().Add("x\ty");
  a->GetInner().SetNote("inner");
  auto* b = new TSample(root.get());
  b->SetName("Second");
  a->SetPeer(b);

  const std::string text = ComponentToText(*root);
  EXPECT_EQ(text.find("Flag = True"), text.find("Flag"));
  EXPECT_EQ(text.find("OnSomething"), std::string::npos);
  EXPECT_EQ(text.find("Second\n    Count"), std::string::npos);  // defaults are not written
  // Limit must come before Text, whatever the declaration order.
  EXPECT_LT(text.find("Limit"), text.find("Text"));

  // The root is a plain TComponent, and registerSample covers only TSample.
  RegisterClass(TComponent::StaticClass());
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  auto* a2 = dynamic_cast<TSample*>(back->FindComponent("First"));
  auto* b2 = dynamic_cast<TSample*>(back->FindComponent("Second"));
  ASSERT_TRUE(a2 && b2);
  EXPECT_EQ(a2->GetText(), all);
  EXPECT_EQ(a2->GetCount(), -42);
  EXPECT_EQ(a2->GetMask(), 0xFFFFFFFFu);
  EXPECT_TRUE(a2->GetFlag());
  EXPECT_EQ(a2->GetShade(), shDark);
  EXPECT_EQ(a2->GetLines().GetText(), "it's\r\n\r\nx\ty\r\n");
  EXPECT_EQ(a2->GetInner().GetNote(), "inner");
  // The reference must lead to the new tree's Second, not to the original b.
  EXPECT_EQ(a2->GetPeer(), b2);
  EXPECT_EQ(a2->loadedCalls, 1);
  EXPECT_FALSE(a2->IsLoading());
  EXPECT_EQ(b2->GetCount(), 7);
  // Writing the copy again also catches differences that the checks above do not look at.
  EXPECT_EQ(ComponentToText(*back), text);
}

TEST(Persistence, MalformedTextRaisesReadErrorWithoutLeaks) {
  const char* bad[] = {
      // clang-format off
      "object X: TNoSuchClass\nend\n",
      "object X: TSample\n  NoSuchProp = 1\nend\n",
      "object X: TSample\n  Count = 'text'\nend\n",
      "object X: TSample\n  Peer = Nobody\nend\n",
      "object X: TSample\n  Text = 'unterminated\nend\n",
      "object X: TSample\n  Text = #300\nend\n",
      "object X: TSample\n  object Y: TSample\n  end\n",
      // clang-format on
      // Numbers the property cannot hold (found by the persistence fuzzer: an enumeration of
      // 2902 reached the setter).
      // clang-format off
      "object X: TSample\n  Shade = 3\nend\n",
      "object X: TSample\n  Shade = -1\nend\n",
      "object X: TSample\n  Count = 2147483648\nend\n",
      "object X: TSample\n  Mask = -1\nend\n",
      "object X: TSample\n  Mask = 4294967296\nend\n",
      // clang-format on
  };
  for (const char* t : bad) {
    SCOPED_TRACE(t);
    // The delete matters only if a bad text is accepted: the component then returned is freed
    // instead of leaked.
    EXPECT_THROW(delete TextToComponent(t, nullptr), EReadError);
  }
  // The limits themselves read.
  std::unique_ptr<TComponent> edge(
      TextToComponent("object X: TSample\n  Count = -2147483648\n  Mask = 4294967295\n  Shade = 2\nend\n", nullptr));
  // An enumeration may be read as a number but is written by name, so Shade = 2 comes back as
  // shDark.
  EXPECT_EQ(ComponentToText(*edge),
            "object X: TSample\n  Count = -2147483648\n  Mask = 4294967295\n  Shade = shDark\nend\n");
  // A setter's own error leaves the read as that error.
  EXPECT_THROW(delete TextToComponent("object X: TSample\n  Text = 'too long'\nend\n", nullptr), EConvertError);
}

std::string Nested(int Depth) {
  std::string t;
  for (int i = 0; i < Depth; ++i) t += "object L" + std::to_string(i) + ": TSample\n";
  for (int i = 0; i < Depth; ++i) t += "end\n";
  return t;
}

// Each level is a frame of the reader's stack: 20 000 levels crashed it.
TEST(Persistence, NestingIsLimitedWithTheLineOfTheFault) {
  std::unique_ptr<TComponent> deepest(TextToComponent(Nested(256), nullptr));
  EXPECT_EQ(deepest->ComponentCount(), 1);
  // Both depths must report the same line: the reader stops at the first level too many and does
  // not go on to the deepest.
  for (int depth : {257, 20000}) {
    try {
      delete TextToComponent(Nested(depth), nullptr);
      ADD_FAILURE() << depth << " levels read";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find("line 257: objects nested more than 256 deep"), std::string::npos)
          << e.what();
    }
  }
}

// A name must find one component: neither the owner's own nor a sibling's.
TEST(Component, ANameClashingWithTheOwnerOrItsComponentsIsRefused) {
  TSample root(nullptr);
  root.SetName("Form");
  auto* a = new TSample(&root);
  a->SetName("A");
  EXPECT_THROW(root.SetName("a"), EComponentError);
  EXPECT_EQ(root.GetName(), "Form");
  EXPECT_THROW(a->SetName("FORM"), EComponentError);
  auto* b = new TSample(&root);
  EXPECT_THROW(b->SetName("A"), EComponentError);
  b->SetName("B");
  b->SetName("C");  // the old name is free again, the new one found
  EXPECT_EQ(root.FindComponent("b"), nullptr);
  EXPECT_EQ(root.FindComponent("c"), b);
  // Free since b moved on to C, so a may take it.
  a->SetName("B");
  EXPECT_EQ(root.FindComponent("B"), a);
  TSample loose(nullptr);
  loose.SetName("Form");
  EXPECT_THROW(root.InsertComponent(&loose), EComponentError);
  delete b;
  EXPECT_EQ(root.FindComponent("C"), nullptr);
  // Removing b must drop only its present name; B, which it once had, now belongs to a.
  EXPECT_EQ(root.FindComponent("B"), a);
}

// A failed load leaves the owner as it was: no unnamed, partly read component, no changed value.
TEST(Persistence, AFailedLoadLeavesTheOwnerAsItWas) {
  TSample owner(nullptr);
  owner.SetName("Owner");
  auto* taken = new TSample(&owner);
  taken->SetName("Taken");
  const char* failing[] = {
      "object Taken: TSample\nend\n",  // a name already in the owner
      "object New: TSample\n  object Inner: TSample\n  Count = x\n  end\nend\n",
      "object New: TSample\n  Peer = Nobody\nend\n",  // fails at the end, in the fixups
  };
  for (const char* t : failing) {
    SCOPED_TRACE(t);
    // Any exception will do, as the three texts fail for different reasons; what counts is the
    // owner's state afterwards.
    EXPECT_ANY_THROW(TextToComponent(t, &owner));
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), taken);
  }

  TSample root(nullptr);
  root.SetName("Root");
  root.SetCount(3);
  root.GetLines().Add("kept");
  (new TSample(&root))->SetName("Old");
  // The clash with Old comes last, after the count, the lines and Fresh have been read, so there
  // is something of each to undo.
  try {
    ReadComponentInto(
        "object Renamed: TSample\n  Count = 9\n  Lines = ('x')\n  object Fresh: TSample\n  end\n"
        "  object Old: TSample\n  end\nend\n",
        root);
    ADD_FAILURE() << "read";
  } catch (const EComponentError&) {
  }
  EXPECT_EQ(root.GetName(), "Root");
  EXPECT_EQ(root.GetCount(), 3);
  EXPECT_EQ(root.GetLines().GetText(), "kept\r\n");
  ASSERT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(root.Components(0)->GetName(), "Old");
  EXPECT_FALSE(root.IsLoading());
  // And the same root still reads a good text.
  ReadComponentInto("object Root: TSample\n  Count = 5\n  object Fresh: TSample\n  end\nend\n", root);
  EXPECT_EQ(root.GetCount(), 5);
  // Reading into a root adds to it: Old stays and Fresh joins it.
  EXPECT_EQ(root.ComponentCount(), 2);
}

TEST(Strings, TextNamesAndValues) {
  TStringList l;
  // Mixes the three line endings CRLF, LF and CR; GetText writes them all as CRLF and ends the
  // last line too.
  l.SetText("a=1\r\nB=2\nc\rlast");
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(l.GetText(), "a=1\r\nB=2\r\nc\r\nlast\r\n");
  EXPECT_EQ(l.GetValue("b"), "2");
  EXPECT_EQ(l.GetValue("c"), "");
  // The name is matched without case but stored as given here, and only the first = separates: a=1
  // becomes A=x=y, with the value x=y.
  l.SetValue("A", "x=y");
  EXPECT_EQ(l.Get(0), "A=x=y");
  EXPECT_EQ(l.GetValueFromIndex(0), "x=y");
  // An empty value deletes the line, leaving three, so index 3 is out of range below.
  l.SetValue("b", "");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_THROW(l.Get(3), EListError);
}

TEST(Streams, MemoryAndFileStreams) {
  TMemoryStream m;
  m.WriteString("hello");
  // Three bytes past the end of hello: the write fills positions 5 to 7 with zeros and makes the
  // size 9.
  m.Seek(8, soBeginning);
  m.WriteString("!");
  // The length is given because the literal holds zeros, at which the plain constructor would
  // stop.
  EXPECT_EQ(m.ToString(), std::string("hello\0\0\0!", 9));
  const std::string path = ::testing::TempDir() + "qz_stream_test.bin";
  m.SaveToFile(path);
  TMemoryStream back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.ToString(), m.ToString());
  TMemoryStream copy;
  EXPECT_EQ(copy.CopyFrom(back, 0), 9);  // a count of 0 copies the whole source from its start
  EXPECT_EQ(copy.ToString(), m.ToString());
  EXPECT_THROW(TFileStream("/nonexistent/dir/file", fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream("/nonexistent/dir/file", fmCreate), EFCreateError);
}

TEST(Format, FrameworkSpecifiers) {
  // Precision pads hex with zeros (10 gives 0A), a width aligns right, and a minus sign aligns
  // left.
  EXPECT_EQ(Format("%s is %d, %.2x, %x, %5s|%-3d|", {"n", -5, 10, 255, "ab", 7}), "n is -5, 0A, FF,    ab|7  |");
  EXPECT_EQ(Format("100%%", {}), "100%");
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%s %s", {"one"}), EConvertError);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("-12"), -12);
  EXPECT_THROW(StrToInt("12a"), EConvertError);
  EXPECT_EQ(IntToHex(0xABC, 6), "000ABC");
}

}  // namespace
}  // namespace qz

TEST(SecureMem, WipesTheWholeCapacityOfAStringAndVector) {
  std::string s(64, 'S');
  // Assigning a shorter string keeps the buffer, so the old S bytes remain after the new
  // terminator.
  s.assign("ab");  // the older, longer secret still sits past the end
  const size_t cap = s.capacity();
  const char* buf = s.data();
  qz::SecureWipe(s);
  EXPECT_TRUE(s.empty());
  // The loop reads through the pointer taken before the wipe, so the buffer must still be the same
  // one.
  ASSERT_EQ(s.capacity(), cap);
  for (size_t i = 0; i < cap; ++i) ASSERT_EQ(buf[i], 0) << i;

  std::vector<uint8_t> v(48, 0xA5);
  // Shrinking does not reallocate: 45 old bytes stay behind the three that count, and the loop
  // checks all 48.
  v.resize(3);
  const uint8_t* vb = v.data();
  qz::SecureWipe(v);
  EXPECT_TRUE(v.empty());
  for (size_t i = 0; i < 48; ++i) ASSERT_EQ(vb[i], 0) << i;

  uint8_t raw[5] = {1, 2, 3, 4, 5};
  qz::SecureWipe(raw, sizeof raw);
  qz::SecureWipe(nullptr, 0);
  for (uint8_t b : raw) EXPECT_EQ(b, 0);
}
