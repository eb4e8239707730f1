// Sources made from other sources or from a function: frames drawn on
// demand (a model turning), frames changed after loading (the command's
// depth tools), and a source whose first frame is read ahead so that the
// picture's size can follow it.
#include "animation/animation.h"

namespace px::animation {
namespace {

class MadeFrames : public FrameSource {
 public:
  MadeFrames(int count, std::string what, MakeFrame make)
      : Count_(count), What_(std::move(what)), Make_(std::move(make)) {}
  int Count() const override { return Count_; }
  Step Next(FrameTicket& ticket, std::string&) override {
    if (Next_ >= Count_) return Step::End;
    ticket.Index = Next_;
    ticket.Name = "frame " + std::to_string(Next_) + " (" + What_ + ")";
    ticket.Path.clear();
    ticket.Map = {};
    ++Next_;
    return Step::Frame;
  }
  bool Load(FrameTicket& ticket, stereo::DepthMap& map, std::string& error) const override {
    std::string why;
    if (Make_(ticket.Index, map, why)) return true;
    error = ticket.Name + ": " + why;
    return false;
  }

 private:
  int Count_;
  std::string What_;
  MakeFrame Make_;
  int Next_ = 0;
};

class ChangedFrames : public FrameSource {
 public:
  ChangedFrames(std::unique_ptr<FrameSource> inner, MakeFrame change)
      : Inner_(std::move(inner)), Change_(std::move(change)) {}
  int Count() const override { return Inner_->Count(); }
  Step Next(FrameTicket& ticket, std::string& error) override { return Inner_->Next(ticket, error); }
  bool Load(FrameTicket& ticket, stereo::DepthMap& map, std::string& error) const override {
    if (!Inner_->Load(ticket, map, error)) return false;
    std::string why;
    if (Change_(ticket.Index, map, why)) return true;
    error = ticket.Name + ": " + why;
    return false;
  }

 private:
  std::unique_ptr<FrameSource> Inner_;
  MakeFrame Change_;
};

// Hands out the frame read ahead as the first, decoded, then the rest.
class ReadAhead : public FrameSource {
 public:
  ReadAhead(std::unique_ptr<FrameSource> inner, FrameTicket first) : Inner_(std::move(inner)), First_(std::move(first)) {}
  int Count() const override { return Inner_->Count(); }
  Step Next(FrameTicket& ticket, std::string& error) override {
    if (!FirstGiven_) {
      FirstGiven_ = true;
      ticket = std::move(First_);
      return Step::Frame;
    }
    return Inner_->Next(ticket, error);
  }
  bool Load(FrameTicket& ticket, stereo::DepthMap& map, std::string& error) const override {
    // The first frame's ticket carries its map already, and Path empty.
    if (ticket.Path.empty() && ticket.Index == 0 && !ticket.Map.Z.empty()) {
      map = std::move(ticket.Map);
      return true;
    }
    return Inner_->Load(ticket, map, error);
  }

 private:
  std::unique_ptr<FrameSource> Inner_;
  FrameTicket First_;
  bool FirstGiven_ = false;
};

}  // namespace

std::unique_ptr<FrameSource> FramesMadeBy(int count, const std::string& what, MakeFrame make) {
  return std::make_unique<MadeFrames>(count, what, std::move(make));
}

std::unique_ptr<FrameSource> FramesChangedBy(std::unique_ptr<FrameSource> source, MakeFrame change) {
  return std::make_unique<ChangedFrames>(std::move(source), std::move(change));
}

bool ReadFirstFrame(std::unique_ptr<FrameSource>& source, stereo::DepthMap& first, std::string& error) {
  FrameTicket ticket;
  const Step step = source->Next(ticket, error);
  if (step == Step::Failed) return false;
  if (step == Step::End) {
    error = "there are no frames to render";
    return false;
  }
  stereo::DepthMap map;
  if (!source->Load(ticket, map, error)) return false;
  first = map;
  ticket.Path.clear();
  ticket.Map = std::move(map);
  source = std::make_unique<ReadAhead>(std::move(source), std::move(ticket));
  return true;
}

}  // namespace px::animation
