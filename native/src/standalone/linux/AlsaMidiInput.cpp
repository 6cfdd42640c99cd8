/*
 * Reads MIDI input from two kinds of source: ALSA sequencer ports, subscribed into one input port
 * this client owns, and raw MIDI hardware subdevices opened directly. ports() lists both kinds
 * under prefixed ids. open() drops every earlier connection, connects the requested ids and starts
 * one reader thread, and stopReader() ends that thread through a self-pipe before anything is torn
 * down. The reader polls the wake pipe, the sequencer and every raw device, turns what arrives
 * into MIDI bytes for the receive callback on its own thread, and only raises portsChanged_ for
 * system announcements.
 */
#include "AlsaMidiInput.h"

#include <alsa/asoundlib.h>
#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <thread>

#include "MidiStreamParser.h"

namespace strobe95::standalone::linux_standalone {
namespace {

constexpr const char* kOwnPortName = "midi_in";
// Size of both the decoder's buffer and the reader's byte buffer, so one decoded event or one raw
// read yields at most this many bytes.
constexpr size_t kDecodeBytes = 256;

// One opened raw device, with its own parser so a partial message from one device never mixes with
// another's bytes.
struct RawInput {
  std::string id;
  snd_rawmidi_t* handle = nullptr;
  MidiStreamParser parser;
};

// Walks every sound card and each rawmidi device on it, naming every input subdevice as
// hw:card,device,sub; cards whose control cannot be opened are skipped. For example, card 1 device
// 0 with two subdevices gives hw:1,0,0 and hw:1,0,1.
std::vector<std::string> rawInputNames() {
  std::vector<std::string> names;
  int card = -1;
  // snd_card_next sets card to -1 after the last card, which ends the loop.
  while (snd_card_next(&card) >= 0 && card >= 0) {
    snd_ctl_t* control = nullptr;
    if (snd_ctl_open(&control, ("hw:" + std::to_string(card)).c_str(), 0) < 0) continue;
    int device = -1;
    while (snd_ctl_rawmidi_next_device(control, &device) >= 0 && device >= 0) {
      snd_rawmidi_info_t* info = nullptr;
      snd_rawmidi_info_malloc(&info);
      snd_rawmidi_info_set_device(info, unsigned(device));
      snd_rawmidi_info_set_stream(info, SND_RAWMIDI_STREAM_INPUT);
      if (snd_ctl_rawmidi_info(control, info) >= 0) {
        const unsigned count = snd_rawmidi_info_get_subdevices_count(info);
        for (unsigned sub = 0; sub < count; ++sub) {
          names.push_back("hw:" + std::to_string(card) + "," + std::to_string(device) + "," + std::to_string(sub));
        }
      }
      snd_rawmidi_info_free(info);
    }
    snd_ctl_close(control);
  }
  return names;
}

}  // namespace

struct AlsaMidiInput::State {
  // Null when the sequencer could not be opened; every sequencer step is then skipped and only raw
  // devices work.
  snd_seq_t* seq = nullptr;
  int ownPort = -1;
  snd_midi_event_t* decoder = nullptr;
  MidiStreamParser sysex;  // sysex arrives in chunks
  std::vector<std::unique_ptr<RawInput>> raw;
  // Kept so the next open() can disconnect exactly these subscriptions.
  std::vector<std::pair<int, int>> subscribed;  // client, port
  // Replaced only in open() after the reader has stopped, so the reader thread never sees it
  // change mid-run.
  MidiReceive receive;
  std::array<int, 2> wake{-1, -1};  // a pipe that ends the reader's wait
  std::thread reader;
};

AlsaMidiInput::AlsaMidiInput() : state_(std::make_unique<State>()) {
  State& s = *state_;
  // Non-blocking, so the reader can drain events until none are left instead of waiting on the
  // next one.
  if (snd_seq_open(&s.seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
    s.seq = nullptr;
  } else {
    snd_seq_set_client_name(s.seq, "STROBE-95");
    // Other clients write into this port (WRITE and SUBS_WRITE), which is how open() subscribes
    // their output ports to it.
    s.ownPort = snd_seq_create_simple_port(s.seq, kOwnPortName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // Announcements tell of ports that come and go.
    snd_seq_connect_from(s.seq, s.ownPort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    snd_midi_event_new(kDecodeBytes, &s.decoder);
    if (s.decoder) snd_midi_event_no_status(s.decoder, 1);  // every message whole, no running status
  }
  // On failure both ends stay -1, so the destructor closes nothing.
  if (pipe(s.wake.data()) != 0) s.wake = {-1, -1};
}

AlsaMidiInput::~AlsaMidiInput() {
  // The reader is joined first because it uses every handle closed below.
  stopReader();
  State& s = *state_;
  for (auto& input : s.raw) snd_rawmidi_close(input->handle);
  if (s.decoder) snd_midi_event_free(s.decoder);
  if (s.seq) snd_seq_close(s.seq);
  for (int fd : s.wake) {
    if (fd >= 0) ::close(fd);
  }
}

// Lists sequencer ports that other clients allow to be read and subscribed to, skipping this
// client, the system client and no-export ports, then appends the raw devices. legacyName holds
// the numeric client:port address open() parses (client 20 port 0 gives 20:0), and deviceIndex
// counts across both lists, sequencer ports first.
std::vector<MidiPortInfo> AlsaMidiInput::ports() {
  std::vector<MidiPortInfo> found;
  State& s = *state_;
  if (s.seq) {
    const int own = snd_seq_client_id(s.seq);
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_malloc(&client);
    snd_seq_port_info_malloc(&port);
    // Client -1 starts the query at the first client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(s.seq, client) >= 0) {
      const int id = snd_seq_client_info_get_client(client);
      if (id == own || id == SND_SEQ_CLIENT_SYSTEM) continue;
      snd_seq_port_info_set_client(port, id);
      snd_seq_port_info_set_port(port, -1);
      while (snd_seq_query_next_port(s.seq, port) >= 0) {
        const unsigned caps = snd_seq_port_info_get_capability(port);
        // Both read capabilities are required; a port with only one of them is skipped.
        if ((caps & (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) !=
                (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ) ||
            (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) {
          continue;
        }
        MidiPortInfo info;
        const std::string clientName = snd_seq_client_info_get_name(client);
        info.name = fmt::format("{}: {}", clientName, snd_seq_port_info_get_name(port));
        info.id = kAlsaSequencerPrefix + info.name;
        info.legacyName = std::to_string(id) + ":" + std::to_string(snd_seq_port_info_get_port(port));
        info.deviceIndex = uint32_t(found.size());
        found.push_back(info);
      }
    }
    snd_seq_port_info_free(port);
    snd_seq_client_info_free(client);
  }
  for (const std::string& name : rawInputNames()) {
    MidiPortInfo info;
    info.id = kAlsaRawPrefix + name;
    info.name = fmt::format("Raw MIDI {}", name);
    info.legacyName = name;
    info.deviceIndex = uint32_t(found.size());
    found.push_back(info);
  }
  return found;
}

// Returns the ids actually opened, in request order; an id not offered by ports() or one that
// fails to open is left out.
std::vector<std::string> AlsaMidiInput::open(const std::vector<std::string>& ids, MidiReceive receive) {
  // The reader is stopped before the connections and callback it uses are torn down.
  stopReader();
  State& s = *state_;
  for (const auto& [client, port] : s.subscribed) snd_seq_disconnect_from(s.seq, s.ownPort, client, port);
  s.subscribed.clear();
  for (auto& input : s.raw) snd_rawmidi_close(input->handle);
  s.raw.clear();
  s.receive = std::move(receive);
  std::vector<std::string> opened;
  // No callback means no inputs: everything stays closed and no reader starts.
  if (!s.receive) return opened;
  const std::vector<MidiPortInfo> offered = ports();
  for (const std::string& id : ids) {
    for (const MidiPortInfo& port : offered) {
      if (port.id != id) continue;
      // Raw ids are told apart by their prefix; anything else is treated as a sequencer port.
      if (id.rfind(kAlsaRawPrefix, 0) == 0) {
        auto input = std::make_unique<RawInput>();
        input->id = id;
        // Opened non-blocking so the reader's drain loop ends when the device has no more bytes;
        // on failure the RawInput is simply dropped.
        if (snd_rawmidi_open(&input->handle, nullptr, port.legacyName.c_str(), SND_RAWMIDI_NONBLOCK) == 0) {
          s.raw.push_back(std::move(input));
          opened.push_back(id);
        }
      } else if (s.seq) {
        snd_seq_addr_t address{};
        // legacyName carries the numeric client:port address that snd_seq_parse_address reads.
        if (snd_seq_parse_address(s.seq, &address, port.legacyName.c_str()) == 0 &&
            snd_seq_connect_from(s.seq, s.ownPort, address.client, address.port) == 0) {
          s.subscribed.emplace_back(address.client, address.port);
          opened.push_back(id);
        }
      }
    }
  }
  // The reader starts even when nothing was opened, so sequencer announcements are still watched.
  s.reader = std::thread([this] { read(); });
  return opened;
}

void AlsaMidiInput::stopReader() {
  State& s = *state_;
  // With no reader running there is nothing to wake.
  if (!s.reader.joinable()) return;
  const char stop = 0;
  // One byte per stop, which the reader takes before it ends: the pipe never fills.
  [[maybe_unused]] const ssize_t written = write(s.wake[1], &stop, 1);
  s.reader.join();
}

// The reader thread: waits on the sequencer, the raw devices and the wake pipe.
void AlsaMidiInput::read() {
  State& s = *state_;
  std::vector<pollfd> fds;
  // The wake pipe is always fds[0], which each pass checks before anything else.
  fds.push_back({s.wake[0], POLLIN, 0});
  const int seqCount = s.seq ? snd_seq_poll_descriptors_count(s.seq, POLLIN) : 0;
  if (seqCount > 0) {
    fds.resize(1 + size_t(seqCount));
    snd_seq_poll_descriptors(s.seq, fds.data() + 1, unsigned(seqCount), POLLIN);
  }
  for (auto& input : s.raw) {
    pollfd fd{};
    if (snd_rawmidi_poll_descriptors(input->handle, &fd, 1) == 1) fds.push_back(fd);
  }
  std::array<uint8_t, kDecodeBytes> bytes{};
  for (;;) {
    // A failed poll, such as an interrupted wait, is simply retried.
    if (poll(fds.data(), nfds_t(fds.size()), -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      char stop;
      // Returning before draining events ends the thread as soon as a stop byte arrives.
      if (::read(s.wake[0], &stop, 1) == 1) return;
    }
    snd_seq_event_t* event = nullptr;
    // Drains every pending event; the non-blocking sequencer returns a negative value once none
    // are left.
    while (s.seq && snd_seq_event_input(s.seq, &event) >= 0 && event) {
      // Events from the system client are the port announcements subscribed in the constructor;
      // they only flag that the port list changed.
      if (event->source.client == SND_SEQ_CLIENT_SYSTEM) {
        portsChanged_.store(true);
      } else if (event->type == SND_SEQ_EVENT_SYSEX) {
        // Sysex goes through the shared parser because one long message can arrive as several
        // events.
        s.sysex.feed(static_cast<const uint8_t*>(event->data.ext.ptr), event->data.ext.len, s.receive);
      } else if (s.decoder) {
        // Other events are decoded back into bytes, each a whole message since running status is
        // off; events that decode to nothing are dropped.
        const long length = snd_midi_event_decode(s.decoder, bytes.data(), long(bytes.size()), event);
        if (length > 0) s.receive(bytes.data(), size_t(length));
      }
    }
    for (size_t i = 0; i < s.raw.size(); ++i) {
      ssize_t got;
      // Each raw device is read until empty, and its bytes go to that device's own parser.
      while ((got = snd_rawmidi_read(s.raw[i]->handle, bytes.data(), bytes.size())) > 0) {
        s.raw[i]->parser.feed(bytes.data(), size_t(got), s.receive);
      }
    }
  }
}

}  // namespace strobe95::standalone::linux_standalone
