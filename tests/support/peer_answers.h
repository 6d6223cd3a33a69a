#pragma once

#include <QByteArray>

namespace folvarin::test {

// What a well-behaved peer answers each outside call in the tests that reach one: the hosted
// service's sign-in and a select of one client, a Binance ticker and a Stooq close.
inline const QByteArray kSessionAnswer = R"({"access_token":"access-1","token_type":"bearer","expires_in":3600,)"
                                         R"("refresh_token":"refresh-1","user":{"id":"user-1","email":"ana@example.pt"}})";
inline const QByteArray kClientRowsAnswer = R"([{"id":"c1","nome":"Alfa Lda"}])";
inline const QByteArray kTickerAnswer = R"({"symbol":"BTCUSDT","price":"64000.5"})";
inline const QByteArray kCloseAnswer = "Symbol,Date,Time,Open,High,Low,Close,Volume\r\n"
                                       "AAPL.US,2024-05-02,22:00:08,172.5,173.4,170.9,173.03,94214915\r\n";

} // namespace folvarin::test
