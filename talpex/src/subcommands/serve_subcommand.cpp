// talpex serve: the printer as a journaled local HTTP service (Linux).
#include <memory>

#include "serve/serve.h"
#include "subcommands.h"

namespace talpex::cli {

Subcommand AddServe(CLI::App& app, const CommonOptions& common) {
  // The serve options live behind a shared pointer, because CLI11 writes into them and the run
  // closure reads them after this function has returned.
  auto served = std::make_shared<serve::ServeOptions>();
  CLI::App* serveApp = app.add_subcommand(
      "serve",
      "Serves the printer to point-of-sale programs: an HTTP JSON API on one open port, every "
      "exchange in a journal, until SIGTERM or Ctrl-C");
  // The shown default comes from ServeOptions as constructed.
  serveApp
      ->add_option("--listen", served->listen,
                   "ADDRESS:PORT to listen on ([::1]:PORT for IPv6; port 0: any free one). Any "
                   "address but loopback needs --token-file")
      ->capture_default_str();
  serveApp->add_option("--token-file", served->tokenFile,
                       "a file whose first line is the bearer token every request must carry");
  // A certificate switches the service to HTTPS, and the key below belongs with it.
  serveApp->add_option("--tls-cert", served->tlsCert, "PEM certificate: HTTPS instead of HTTP");
  serveApp->add_option("--tls-key", served->tlsKey, "PEM private key of --tls-cert");
  serveApp->add_option("--journal", served->journal, "the SQLite journal of every exchange")
      ->capture_default_str();
  serveApp->add_option("--captures", served->captures, "the folder of the capture files")
      ->capture_default_str();
  // A wait outside 1 to 600 seconds is rejected at parse time.
  serveApp
      ->add_option("--wait", served->wait,
                   "seconds a request waits for the printer's line before it is answered 409 "
                   "(a capture holds it) or 503")
      ->check(CLI::Range(1, 600))
      ->capture_default_str();
  serveApp->add_option("--allow-origin", served->allowOrigins,
                       "a web page's origin let in (http://host:port); none by default");
  // The footer's example listens on the loopback address, which the option's help says needs no
  // token file.
  serveApp->footer(
      Footer("  talpex serve --port 1 --listen 127.0.0.1:8470\n"
             "  curl -s localhost:8470/v1/commands -H 'Content-Type: application/json' \\\n"
             "       -d '{\"text\": \".23}\"}'\n"
             "The API: /v1/openapi.json, or docs/serve.md."));
  // RunServe gets the link options as they stand, along with the console state, both read once the
  // command line is parsed.
  return {serveApp,
          [served, &common] { return serve::RunServe(*served, common.link, common.State()); }};
}

}  // namespace talpex::cli
