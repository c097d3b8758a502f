#pragma once

// A small client configuration and a real presenter over it, for the configuration model tests:
// three table channels and four user channels with one event, written as text so that a reader
// can check the rows by eye.

#include "configurationpresenter.h"
#include "messages_pellaris.pb.h"

#include <google/protobuf/text_format.h>

#include <memory>

namespace configfixture {

constexpr const char *clientText = R"(
    userChannels {
      channels { id: 0x10000001 name: "c0" color: "red" }
      channels { id: 0x10000002 name: "c1" color: "green" }
      channels { id: 0x10000003 name: "c2" color: "blue" }
      channels { id: 0x10000004 name: "c3" color: "black" }
      events { id: 0x30000001 name: "e0" }
    }
    tableChannels {
      version: 1
      tableChannels { name: "t0" outputChannelId: 10
        table { columnCount: 2 rowCount: 1 columnHeaders: [1, 2] rowHeaders: [0] rows { columns: [1, 2] } } }
      tableChannels { name: "t1" outputChannelId: 11
        table { columnCount: 2 rowCount: 1 columnHeaders: [1, 2] rowHeaders: [0] rows { columns: [3, 4] } } }
      tableChannels { name: "t2" outputChannelId: 12
        table { columnCount: 2 rowCount: 1 columnHeaders: [1, 2] rowHeaders: [0] rows { columns: [5, 6] } } }
    })";

inline std::shared_ptr<api::PellarisClientConfig> clientConfig(const char *text = clientText)
{
    auto config = std::make_shared<api::PellarisClientConfig>();
    const bool parsed = google::protobuf::TextFormat::ParseFromString(text, config.get());
    Q_ASSERT(parsed);
    return config;
}

// The presenter as the program creates it, with the fixture mounted in its client root.
inline std::unique_ptr<ConfigurationPresenter> presenter(const char *text = clientText)
{
    auto made = std::make_unique<ConfigurationPresenter>(nullptr, QStringLiteral("api"),
                                                         api::EnumReflectionAnchor_descriptor());
    made->setBinaryClientConfiguration(clientConfig(text));
    return made;
}

} // namespace configfixture
