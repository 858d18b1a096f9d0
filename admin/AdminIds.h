#pragma once
// Command and control ids of zubAdmin.

enum EAdminMenuId {
  ID_CONFIGURE_SERVER = 0,
  ID_CONFIGURE_ICECAST = 1,
  ID_RESTART_SERVICES = 2,
  ID_HELP = 3,
};

enum EAdminControlId {
  ID_TEXT = 10000,  // every label and the wait text
  ID_ADMIN_NAME = 10001,
  ID_ADMIN_PASSWORD = 10002,
  ID_SOURCE_PASSWORD = 10003,
  ID_RELAY_PASSWORD = 10004,
  ID_HELP_BUTTON = 10005,
  ID_CLIENT_PASSWORD = 10006,
  ID_DATABASE_PATH = 10007,
  ID_PORT = 10008,
};
