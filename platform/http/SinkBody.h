// A Beast body for answers the client only passes on: each piece the parser takes from
// the receive buffer goes straight to a function, without a copy in between.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <boost/system/errc.hpp>
#include <cstdint>
#include <functional>

namespace setup {

struct SinkBody {
  // Takes one piece; false stops the parse (the function keeps its own reason).
  using value_type = std::function<bool(const char* data, std::size_t size)>;

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type& deliver)
        : deliver_(deliver) {}

    void init(const boost::optional<std::uint64_t>&, boost::system::error_code& ec) { ec = {}; }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
      std::size_t taken = 0;
      for (auto it = boost::asio::buffer_sequence_begin(buffers);
           it != boost::asio::buffer_sequence_end(buffers); ++it) {
        const boost::asio::const_buffer piece(*it);
        if (piece.size() == 0) continue;
        if (!deliver_ || !deliver_(static_cast<const char*>(piece.data()), piece.size())) {
          ec = boost::system::errc::make_error_code(boost::system::errc::operation_canceled);
          return taken;
        }
        taken += piece.size();
      }
      ec = {};
      return taken;
    }

    void finish(boost::system::error_code& ec) { ec = {}; }

   private:
    value_type& deliver_;
  };
};

}  // namespace setup
