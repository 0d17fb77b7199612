// Calls the JSON API of veltra serve. The session token comes from the address the server
// printed (after "#token=", a part of the address that browsers never send) and goes with every
// call as "Authorization: Bearer TOKEN".

const token = new URLSearchParams(location.hash.slice(1)).get('token') || '';

export class ApiError extends Error {
  constructor(message, status) {
    super(message);
    this.status = status;
  }
}

export function hasToken() {
  return token !== '';
}

// Calls `path` and returns {document, text}: the answer parsed and as it came. A refusal throws
// an ApiError with the server's own words.
export async function call(path, { method = 'GET', body, type = 'application/json', params = {} } = {}) {
  const url = new URL(path, location.origin);
  for (const [name, value] of Object.entries(params)) url.searchParams.set(name, String(value));
  const headers = { Authorization: `Bearer ${token}` };
  if (body !== undefined) headers['Content-Type'] = type;
  let response;
  try {
    response = await fetch(url, { method, headers, body, cache: 'no-store', credentials: 'omit' });
  } catch {
    throw new ApiError('the server does not answer: is veltra serve still running?', 0);
  }
  const text = await response.text();
  let document;
  try {
    document = JSON.parse(text);
  } catch {
    throw new ApiError(`the server answered ${response.status} with something that is not JSON`,
      response.status);
  }
  if (!response.ok) {
    throw new ApiError(document.Error || `the server answered ${response.status}`, response.status);
  }
  return { document, text };
}
