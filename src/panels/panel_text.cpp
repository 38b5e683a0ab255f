// The check of server-defined commands against the client's own commands.
#include "panels/panel_text.h"

#include "app/client_commands.h"

bool vesk_server_command_allowed(const char *command) {
  if (!command)
    return false;
  return vesk_match_client_command(command, true).command == vesk_cmd_none;
}
